#pragma once
// Fails the platform calls of chosen operations in turn: each allocation,
// lock, open, size query, seek, read (or read cut one byte short) and
// identity query, one failure point per attempt.
#include "platform/FaultHooks.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace quorlend::testing {

using platform::faults::Operation;
using platform::faults::ReadFault;

// One operation failing one way.
struct FaultKind {
    Operation operation;
    ReadFault readFault = ReadFault::Fail;
};
constexpr FaultKind AllocationFails{Operation::Allocation};
constexpr FaultKind LockFails{Operation::Lock};
constexpr FaultKind OpenFails{Operation::Open};
constexpr FaultKind SizeQueryFails{Operation::SizeQuery};
constexpr FaultKind SeekFails{Operation::Seek};
constexpr FaultKind ReadFails{Operation::Read};
constexpr FaultKind ReadCutShort{Operation::Read, ReadFault::Short};
constexpr FaultKind IdentityFails{Operation::Identity};

// What a host call meets: memory, then file access.
const std::vector<FaultKind>& HostCallFaults();
// The same and the identity query of a file.
const std::vector<FaultKind>& EveryFault();

// The code of the step that failed: memory steps report ResultNoMemory,
// file steps ResultReadError.
int CodeOf(Operation operation);

struct FailurePoint {
    Operation operation;
    uint32_t call; // from 1
    ReadFault readFault;
};

using CallCounts = std::array<uint32_t, platform::faults::OperationCount>;

// Runs prepare() then attempt() once without a failure and returns how many
// calls of each kind the attempt made.
CallCounts CountCalls(const std::function<void()>& prepare, const std::function<void()>& attempt);

// Failure points that fired, in all and for each kind in the order given.
struct SweepCounts {
    uint32_t total = 0;
    std::vector<uint32_t> perKind;
};

// For every kind, for call 1, 2, ...: prepare() unarmed, then attempt(point)
// with that call failing. A kind's series ends with the first call number
// that no longer fires (whose attempt ran as without a failure), or, with
// stopAtTestFailure, after the first attempt that failed a test assertion.
// attempt may stop the failure itself (faults::Disarm; Fired() is kept).
SweepCounts SweepFaults(const std::vector<FaultKind>& kinds, const std::function<void()>& prepare,
                        const std::function<void(const FailurePoint&)>& attempt,
                        bool stopAtTestFailure = false);

// Every kind of EveryFault(); the number of failure points driven.
uint32_t SweepFailurePoints(const std::function<void()>& prepare,
                            const std::function<void(const FailurePoint&)>& attempt);

// Whether the armed failure happened; disarms.
bool StopFault();

const char* Describe(const FailurePoint& point); // for failure messages

} // namespace quorlend::testing
