// Every platform failure on the paths of listing, lookup and VAF extraction:
// the code of the step that failed, the host's variables untouched, the cache
// as the load left it, and nothing left allocated or open.
#include "formats/ArchiveKinds.h"
#include "formats/Smssm.h"
#include "formats/Vaf.h"
#include "formats/Vct.h"
#include "platform/FaultHooks.h"
#include "plugin/ArchiveCache.h"
#include "plugin/Exports.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/CallSteps.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/Host.h"
#include "tests/support/HostBlocks.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace quorlend::testing {
namespace {

namespace faults = platform::faults;

const auto sentinelHandle = reinterpret_cast<platform::MemoryHandle>(0x5A5A5A5A);

std::string CachedPath() {
    return SnapshotArchiveCache().path;
}

// The call alone, its block freed without the host's lock, so that the
// counts hold only the module's own platform calls.
void BareExtract(const std::string& path, uint32_t position) {
    platform::MemoryHandle block = nullptr;
    if (GetFile(path.c_str(), position, &block, 0x100, nullptr, 0) == ResultOk)
        platform::FreeMovable(block);
}

void BareList(const std::string& path) {
    platform::MemoryHandle list = nullptr;
    if (GetArchiveInfo(path.c_str(), 0, 0, &list) == ResultOk)
        platform::FreeMovable(list);
}

void BareLookup(const std::string& path) {
    FileInfo info;
    GetFileInfo(path.c_str(), 0, "00000038.wav", 0x80, &info);
}

class FailurePathTest : public HostTest {
protected:
    const Bytes member0 = Bytes(40, 'a');
    const Bytes member1 = {'R', 'I', 'F', 'F', 1, 2, 3, 4, 5}; // at 16 + 40 = 0x38
    std::string previous_ = dir_.Write("previous.vaf", WriteVafArchive({Bytes(8, 'p')}));
    std::string archive_ = dir_.Write("archive.vaf", WriteVafArchive({member0, member1}));
    int32_t baseline_ = faults::LiveBlocks();

    // The cache holds another archive before each attempt.
    void CacheThePrevious() {
        faults::Disarm();
        ASSERT_EQ(TheHost().List(previous_).result, ResultOk);
        ASSERT_EQ(CachedPath(), previous_);
    }
    // The cache already holds the archive under test.
    void CacheTheArchive() {
        faults::Disarm();
        ASSERT_EQ(TheHost().List(archive_).result, ResultOk);
    }
    // Only the cached index table stays alive between calls.
    void ExpectNothingLeft(const FailurePoint& point) {
        EXPECT_EQ(faults::LiveBlocks(), baseline_ + 1) << Describe(point);
        EXPECT_EQ(faults::OpenFiles(), 0) << Describe(point);
    }

    // The steps of `call` on the archive, each measured on its own. With
    // another archive cached, the index load: the file's identity, which it
    // must have (a read error without it); its chain, which opens the file
    // once for the probes and the entries: a probe that cannot read declines,
    // as the SMSSM probe does anyway, and when the VAF probe declines, BIN
    // and VCT do too and the call knows no kind; then the table and the VAF
    // entries, each with its own code. With the archive cached, the cache
    // check's identity query instead, and no probe: when it fails the index is
    // loaded afresh and the call succeeds. Last the operation's own step: the
    // call with the index cached, less the check.
    std::vector<Step> StepsOf(const std::function<void()>& call, bool indexToLoad,
                              Result ownMemoryFault, Result ownFileFault) {
        const CallCounts cached = CountCalls([&] { CacheTheArchive(); }, call);
        const CallCounts identityQuery = OneCall(Operation::Identity);
        const CallCounts own = Minus(cached, identityQuery);
        std::vector<Step> steps;
        if (indexToLoad) {
            const CallCounts loaded = CountCalls([&] { CacheThePrevious(); }, call);
            steps.push_back({"the load's identity query", identityQuery, ResultReadError,
                             ResultReadError, false});
            const std::vector<Step> chain = ProbeChainSteps(archive_, RowOf<VafKind>());
            CallCounts chainCalls{};
            for (const Step& step : chain) {
                steps.push_back(step);
                chainCalls = Plus(chainCalls, step.calls);
            }
            const CallCounts rest = Minus(Minus(loaded, own), Plus(identityQuery, chainCalls));
            steps.push_back(
                {"the load's table and entries", rest, ResultNoMemory, ResultReadError, false});
        } else {
            steps.push_back(
                {"the cache check's identity query", identityQuery, ResultOk, ResultOk, true});
        }
        steps.push_back({"the operation's own step", own, ownMemoryFault, ownFileFault, true});
        return steps;
    }
};

TEST_F(FailurePathTest, Listing) {
    // After the load only the listing block is made and locked.
    const std::vector<Step> steps =
        StepsOf([&] { BareList(archive_); }, true, ResultNoMemory, ResultReadError);
    uint32_t points =
        SweepFailurePoints([&] { CacheThePrevious(); },
                           [&](const FailurePoint& point) {
                               platform::MemoryHandle list = sentinelHandle;
                               Result result = GetArchiveInfo(archive_.c_str(), 0, 0, &list);
                               const Expectation expected = Expect(steps, point);
                               faults::Disarm();
                               EXPECT_EQ(result, expected.result) << expected.where;
                               if (result == ResultOk)
                                   EXPECT_EQ(TakeBlock(list).size(), 3 * sizeof(FileInfo));
                               else
                                   EXPECT_EQ(list, sentinelHandle) << expected.where;
                               EXPECT_EQ(CachedPath(), expected.indexLoaded ? archive_ : previous_)
                                   << expected.where;
                               ExpectNothingLeft(point);
                           });
    EXPECT_GT(points, 10u);
    std::printf("listing: %u failure points\n", points);
}

TEST_F(FailurePathTest, Lookup) {
    // The lookup itself only compares names in memory.
    const std::vector<Step> steps =
        StepsOf([&] { BareLookup(archive_); }, true, ResultNoMemory, ResultReadError);
    uint32_t points = SweepFailurePoints(
        [&] { CacheThePrevious(); },
        [&](const FailurePoint& point) {
            FileInfo info;
            std::memset(&info, 0x5A, sizeof info);
            Result result = GetFileInfo(archive_.c_str(), 0, "00000038.wav", 0x80, &info);
            const Expectation expected = Expect(steps, point);
            faults::Disarm();
            EXPECT_EQ(result, expected.result) << expected.where;
            if (result == ResultOk) {
                EXPECT_EQ(info.position, 0x38u);
            } else {
                for (size_t i = 0; i < sizeof info; ++i)
                    ASSERT_EQ(reinterpret_cast<const uint8_t*>(&info)[i], 0x5A) << expected.where;
            }
            EXPECT_EQ(CachedPath(), expected.indexLoaded ? archive_ : previous_) << expected.where;
            ExpectNothingLeft(point);
        });
    EXPECT_GT(points, 10u);
    std::printf("lookup: %u failure points\n", points);
}

// The extraction's own step: the member block and its lock ("no memory"),
// then the archive's open, the seek to the member and its read (read errors).
TEST_F(FailurePathTest, ExtractionWithTheIndexToLoad) {
    const std::vector<Step> steps =
        StepsOf([&] { BareExtract(archive_, 0x38); }, true, ResultNoMemory, ResultReadError);
    uint32_t points = SweepFailurePoints(
        [&] { CacheThePrevious(); },
        [&](const FailurePoint& point) {
            platform::MemoryHandle block = sentinelHandle;
            Result result = GetFile(archive_.c_str(), 0x38, &block, 0x100, nullptr, 0);
            const Expectation expected = Expect(steps, point);
            faults::Disarm();
            EXPECT_EQ(result, expected.result) << expected.where;
            if (result == ResultOk)
                EXPECT_EQ(TakeBlock(block), member1);
            else
                EXPECT_EQ(block, sentinelHandle) << expected.where;
            EXPECT_EQ(CachedPath(), expected.indexLoaded ? archive_ : previous_) << expected.where;
            ExpectNothingLeft(point);
        });
    EXPECT_GT(points, 10u);
    std::printf("extraction, index to load: %u failure points\n", points);
}

TEST_F(FailurePathTest, ExtractionFromTheCachedIndex) {
    const std::vector<Step> steps =
        StepsOf([&] { BareExtract(archive_, 16); }, false, ResultNoMemory, ResultReadError);
    uint32_t points = SweepFailurePoints([&] { CacheTheArchive(); },
                                         [&](const FailurePoint& point) {
                                             platform::MemoryHandle block = sentinelHandle;
                                             Result result = GetFile(archive_.c_str(), 16, &block,
                                                                     0x100, nullptr, 0);
                                             const Expectation expected = Expect(steps, point);
                                             faults::Disarm();
                                             EXPECT_EQ(result, expected.result) << expected.where;
                                             if (result == ResultOk)
                                                 EXPECT_EQ(TakeBlock(block), member0);
                                             else
                                                 EXPECT_EQ(block, sentinelHandle) << expected.where;
                                             EXPECT_EQ(CachedPath(), archive_);
                                             ExpectNothingLeft(point);
                                         });
    EXPECT_GT(points, 5u);
    std::printf("extraction, cached index: %u failure points\n", points);
}

struct ExactCase {
    const char* what;
    Operation operation;
    ReadFault readFault;
    Result expected;
};

// With the index cached, the extraction's own steps fail with their codes:
// the member block, its lock, then the archive's open, seek and read.
TEST_F(FailurePathTest, ExtractionStepsReportTheirOwnCodes) {
    const ExactCase cases[] = {
        {"member block", Operation::Allocation, ReadFault::Fail, ResultNoMemory},
        {"member block lock", Operation::Lock, ReadFault::Fail, ResultNoMemory},
        {"archive open", Operation::Open, ReadFault::Fail, ResultReadError},
        {"seek to the member", Operation::Seek, ReadFault::Fail, ResultReadError},
        {"member read", Operation::Read, ReadFault::Fail, ResultReadError},
        {"member read one byte short", Operation::Read, ReadFault::Short, ResultReadError},
    };
    auto attempt = [&] { BareExtract(archive_, 16); };
    CallCounts counts = CountCalls([&] { CacheTheArchive(); }, attempt);
    for (const ExactCase& c : cases) {
        CacheTheArchive();
        // The extraction's step is the last call of its kind.
        faults::Arm(c.operation, counts[uint32_t(c.operation)], c.readFault);
        HostMember member = TheHost().Extract(archive_, 16);
        EXPECT_TRUE(faults::Fired()) << c.what;
        EXPECT_EQ(member.result, c.expected) << c.what;
        faults::Disarm();
    }
}

} // namespace
} // namespace quorlend::testing
