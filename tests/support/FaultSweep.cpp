#include "tests/support/FaultSweep.h"

#include <cstdio>

namespace quorlend::testing {

namespace faults = platform::faults;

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

uint32_t SweepFailurePoints(const std::function<void()>& prepare,
                            const std::function<void(const FailurePoint&)>& attempt) {
    // Far above any path's call count; only guards against a runaway series.
    constexpr uint32_t maxCalls = 1u << 20;
    uint32_t driven = 0;
    for (uint32_t op = 0; op < faults::OperationCount; ++op) {
        for (ReadFault readFault : {ReadFault::Fail, ReadFault::Short}) {
            if (readFault == ReadFault::Short && Operation(op) != Operation::Read)
                continue;
            for (uint32_t call = 1; call < maxCalls; ++call) {
                FailurePoint point{Operation(op), call, readFault};
                prepare();
                faults::Arm(point.operation, call, readFault);
                attempt(point);
                bool fired = faults::Fired();
                faults::Disarm();
                if (!fired)
                    break;
                ++driven;
            }
        }
    }
    return driven;
}

const char* Describe(const FailurePoint& point) {
    thread_local char text[64];
    std::snprintf(text, sizeof text, "%s #%u%s", faults::OperationName(point.operation),
                  unsigned(point.call), point.readFault == ReadFault::Short ? " (short)" : "");
    return text;
}

} // namespace quorlend::testing
