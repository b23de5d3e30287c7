// The probes take no lock: IsSupported answers, and the archive calls run
// their probe chain, while another thread holds the cache lock.
#include "platform/FaultHooks.h"
#include "plugin/ArchiveCache.h"
#include "plugin/Exports.h"
#include "plugin/ModuleEntry.h"
#include "tests/hardening/HostCallSequence.h"
#include "tests/hardening/RepresentativeArchives.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace quorlend::hardening {
namespace {

namespace faults = platform::faults;
using namespace std::chrono_literals;

// Generous: a probe takes microseconds; only a probe stuck on the lock
// comes near it.
constexpr auto Patience = 10s;

class LockDiscipline : public ::testing::TestWithParam<RepresentativeArchive> {
protected:
    void SetUp() override { path_ = dir_.Write(GetParam().fileName, GetParam().bytes); }
    testing::TempDir dir_;
    std::string path_;
};

TEST_P(LockDiscipline, IsSupportedAnswersWhileTheLockIsHeld) {
    ModuleSession module;
    auto answer = std::async(std::launch::async, [&] { return IsSupported(path_.c_str(), 0); });
    {
        CacheSession held; // this thread holds the cache lock meanwhile
        ASSERT_EQ(answer.wait_for(Patience), std::future_status::ready)
            << "IsSupported waited for the cache lock";
    }
    EXPECT_EQ(answer.get(), 1);
}

TEST_P(LockDiscipline, ArchiveCallsProbeBeforeTakingTheLock) {
    ModuleSession module;
    faults::Disarm();
    ASSERT_EQ(IsSupported(path_.c_str(), 0), 1);
    const uint32_t probeOpens = faults::Calls(faults::Operation::Open);
    ASSERT_GT(probeOpens, 0u);

    for (const HostCall& call : HostCallsFor(testing::TheHost(), path_)) {
        if (call.kind == CallKind::IsSupported)
            continue;
        SCOPED_TRACE(call.Describe());
        std::future<HostOutcome> outcome;
        {
            CacheSession held;
            faults::Disarm();
            outcome = std::async(std::launch::async,
                                 [&] { return Perform(testing::TheHost(), call, path_); });
            // The call's probe chain opens the file while this thread still
            // holds the lock; then the call waits for it.
            const auto deadline = std::chrono::steady_clock::now() + Patience;
            while (faults::Calls(faults::Operation::Open) < probeOpens &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(1ms);
            EXPECT_GE(faults::Calls(faults::Operation::Open), probeOpens)
                << "the probe chain did not run while the lock was held";
            EXPECT_EQ(outcome.wait_for(0s), std::future_status::timeout)
                << "the call finished without waiting for the lock";
        }
        EXPECT_EQ(outcome.get().result, Perform(testing::TheHost(), call, path_).result);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LockDiscipline, ::testing::ValuesIn(RepresentativeArchives()),
                         [](const ::testing::TestParamInfo<RepresentativeArchive>& info) {
                             return info.param.kind;
                         });

} // namespace
} // namespace quorlend::hardening
