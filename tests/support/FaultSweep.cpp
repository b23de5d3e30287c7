/*
 * Drives code through its failure points by running it again and again, each time with a later
 * platform call set to fail. SweepFaults repeats prepare, arm, attempt and StopFault for each kind
 * until an attempt ends without the failure having happened. CountCalls is the unarmed
 * counterpart, giving the number of calls to expect.
 */
#include "tests/support/FaultSweep.h"

#include "common/Result.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace quorlend::testing {

namespace faults = platform::faults;

const std::vector<FaultKind>& HostCallFaults() {
    static const std::vector<FaultKind> kinds = {
        AllocationFails, LockFails, OpenFails, SizeQueryFails, SeekFails, ReadFails, ReadCutShort};
    return kinds;
}

const std::vector<FaultKind>& EveryFault() {
    // IdentityFails is added at the end, so the host call kinds keep the same positions in perKind
    // for both lists.
    static const std::vector<FaultKind> kinds = [] {
        std::vector<FaultKind> all = HostCallFaults();
        all.push_back(IdentityFails);
        return all;
    }();
    return kinds;
}

int CodeOf(Operation operation) {
    return operation == Operation::Allocation || operation == Operation::Lock ? ResultNoMemory
                                                                              : ResultReadError;
}

CallCounts CountCalls(const std::function<void()>& prepare, const std::function<void()>& attempt) {
    prepare();
    faults::Disarm();
    attempt();
    CallCounts counts{};
    for (uint32_t op = 0; op < faults::OperationCount; ++op)
        counts[op] = faults::Calls(Operation(op));
    faults::Disarm();
    return counts;
}

SweepCounts SweepFaults(const std::vector<FaultKind>& kinds, const std::function<void()>& prepare,
                        const std::function<void(const FailurePoint&)>& attempt,
                        bool stopAtTestFailure) {
    // Far above any path's call count; only guards against a runaway series.
    constexpr uint32_t maxCalls = 1u << 20;
    SweepCounts counts;
    for (const FaultKind& kind : kinds) {
        uint32_t fired = 0;
        // An attempt that makes three reads runs four times for ReadFails: calls 1 to 3 fire, call
        // 4 does not, and 3 is recorded.
        for (uint32_t call = 1; call < maxCalls; ++call) {
            const FailurePoint point{kind.operation, call, kind.readFault};
            // Prepared before arming, so the failure cannot land in the preparation.
            prepare();
            faults::Arm(point.operation, call, point.readFault);
            attempt(point);
            const bool happened = StopFault();
            if (!happened)
                break;
            ++fired;
            // HasFailure looks at the whole test, and the break leaves only this kind: once an
            // assertion has failed, each later kind still runs up to its first fired point.
            if (stopAtTestFailure && ::testing::Test::HasFailure())
                break;
        }
        counts.perKind.push_back(fired);
        counts.total += fired;
    }
    return counts;
}

uint32_t SweepFailurePoints(const std::function<void()>& prepare,
                            const std::function<void(const FailurePoint&)>& attempt) {
    return SweepFaults(EveryFault(), prepare, attempt).total;
}

bool StopFault() {
    const bool fired = faults::Fired();
    faults::Disarm();
    return fired;
}

const char* Describe(const FailurePoint& point) {
    // The next call on the same thread overwrites this text, so copy it to keep it.
    thread_local char text[64];
    std::snprintf(text, sizeof text, "%s #%u%s", faults::OperationName(point.operation),
                  unsigned(point.call), point.readFault == ReadFault::Short ? " (short)" : "");
    return text;
}

} // namespace quorlend::testing
