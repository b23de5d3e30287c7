#pragma once
// Fails every platform call of an operation in turn: each allocation, lock,
// open, size query, seek and read (reads also cut one byte short), one
// failure point per attempt.
#include "platform/FaultHooks.h"

#include <array>
#include <cstdint>
#include <functional>

namespace quorlend::testing {

using platform::faults::Operation;
using platform::faults::ReadFault;

struct FailurePoint {
    Operation operation;
    uint32_t call; // from 1
    ReadFault readFault;
};

using CallCounts = std::array<uint32_t, platform::faults::OperationCount>;

// Runs prepare() then attempt() once without a failure and returns how many
// calls of each kind the attempt made.
CallCounts CountCalls(const std::function<void()>& prepare, const std::function<void()>& attempt);

// For every failure point: prepare() unarmed, then attempt(point) with that
// call failing. Stops an operation's series at the first call number that no
// longer fires. Returns the number of failure points driven.
uint32_t SweepFailurePoints(const std::function<void()>& prepare,
                            const std::function<void(const FailurePoint&)>& attempt);

const char* Describe(const FailurePoint& point); // for failure messages

} // namespace quorlend::testing
