#pragma once
// The direct backend of the host calls: the exports linked into the test
// program, the blocks read with the platform's memory calls. It stops an
// armed platform failure as soon as the module has returned (the failure is
// meant for the module, not for the host's own reading and freeing of the
// blocks) and keeps what the hooks saw of the call.
#include "platform/FaultHooks.h"
#include "tests/support/Host.h"

#include <array>

namespace quorlend::testing {

struct DirectCallReport {
    bool fired = false; // the armed failure happened during the call
    std::array<uint32_t, platform::faults::OperationCount> calls{}; // made by the module
};
// Of the last call this thread made through the direct host.
const DirectCallReport& LastDirectCall();

} // namespace quorlend::testing
