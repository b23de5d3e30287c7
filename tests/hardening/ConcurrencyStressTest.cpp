// Sixteen host threads on four archives at once, in random interleavings:
// every listing, record and member block must equal what a single thread
// got, whatever the others do to the cache in between. Run under
// ThreadSanitizer by the native-tsan preset; the cache's own internal check
// aborts if any thread enters its lock twice.
#include "platform/FaultHooks.h"
#include "plugin/ModuleEntry.h"
#include "tests/hardening/HostCallSequence.h"
#include "tests/hardening/RepresentativeArchives.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace quorlend::hardening {
namespace {

namespace faults = platform::faults;

constexpr uint32_t ThreadCount = 16;
constexpr uint32_t RoundsPerThread = 400;
constexpr uint32_t ArchiveCount = 4;

struct StressArchive {
    std::string path;
    std::vector<HostCall> calls;
    std::vector<HostOutcome> reference;
};

// The representatives, then as many VAF archives of other contents as it
// takes to have four, so that the cache changes hands all the time.
std::vector<RepresentativeArchive> StressArchives() {
    std::vector<RepresentativeArchive> archives = RepresentativeArchives();
    for (uint32_t extra = 0; archives.size() < ArchiveCount; ++extra) {
        std::vector<testing::Bytes> members;
        for (uint32_t m = 0; m <= extra + 1; ++m)
            members.push_back(testing::Bytes(16 + 8 * m + extra, uint8_t('a' + m)));
        archives.push_back(
            {"VAF", "extra" + std::to_string(extra) + ".vaf", testing::WriteVafArchive(members)});
    }
    return archives;
}

TEST(ConcurrencyStress, SixteenThreadsSeeWhatOneThreadSees) {
    testing::TempDir dir;
    const int32_t baseBlocks = faults::LiveBlocks();
    const int32_t baseFiles = faults::OpenFiles();
    auto module = std::make_unique<ModuleSession>();
    Host& host = testing::TheHost();

    std::vector<StressArchive> archives;
    for (const RepresentativeArchive& archive : StressArchives()) {
        StressArchive stress;
        stress.path = dir.Write(archive.fileName, archive.bytes);
        stress.calls = HostCallsFor(host, stress.path);
        for (const HostCall& call : stress.calls)
            stress.reference.push_back(Perform(host, call, stress.path));
        ASSERT_GT(stress.calls.size(), 2u) << archive.fileName << " lists no members";
        // The threads must compare member bytes, not failures that every
        // interleaving gives alike.
        uint32_t membersDelivered = 0;
        for (size_t i = 0; i < stress.calls.size(); ++i)
            membersDelivered += stress.calls[i].kind == CallKind::Extract &&
                                stress.reference[i].result == 0 &&
                                !stress.reference[i].bytes.empty();
        ASSERT_GT(membersDelivered, 0u) << archive.fileName << " delivers no member";
        archives.push_back(std::move(stress));
    }

    std::atomic<uint32_t> ready{0};
    std::atomic<uint32_t> mismatches{0};
    std::mutex firstMismatchGuard;
    std::string firstMismatch;

    auto hostThread = [&](uint32_t seed) {
        std::mt19937 random(seed);
        ready.fetch_add(1);
        while (ready.load() < ThreadCount)
            std::this_thread::yield();
        for (uint32_t round = 0; round < RoundsPerThread; ++round) {
            const StressArchive& archive = archives[random() % archives.size()];
            const size_t which = random() % archive.calls.size();
            HostOutcome got = Perform(host, archive.calls[which], archive.path);
            const HostOutcome& want = archive.reference[which];
            if (got.result != want.result || !got.SameOutput(want) || !got.unlocked ||
                !got.outputUntouched) {
                if (mismatches.fetch_add(1) == 0) {
                    std::lock_guard<std::mutex> hold(firstMismatchGuard);
                    firstMismatch =
                        archive.calls[which].Describe() + " on " + archive.path + ": result " +
                        std::to_string(got.result) + ", expected " + std::to_string(want.result) +
                        ", " + std::to_string(got.bytes.size()) + " bytes, expected " +
                        std::to_string(want.bytes.size()) + (got.unlocked ? "" : ", locked") +
                        (got.outputUntouched ? "" : ", output written");
                    for (size_t i = 0; i < got.bytes.size() && i < want.bytes.size(); ++i)
                        if (got.bytes[i] != want.bytes[i]) {
                            firstMismatch += " first difference at " + std::to_string(i);
                            break;
                        }
                }
            }
        }
    };
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < ThreadCount; ++t)
        threads.emplace_back(hostThread, 0x51A7u + t);
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(mismatches.load(), 0u) << "first: " << firstMismatch;
    module.reset();
    EXPECT_EQ(faults::LiveBlocks(), baseBlocks);
    EXPECT_EQ(faults::OpenFiles(), baseFiles);
}

} // namespace
} // namespace quorlend::hardening
