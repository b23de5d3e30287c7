// Every platform failure on the paths of listing, lookup and VAF extraction:
// the step's result code, the host's variables untouched, the cache as the
// load left it, and nothing left allocated or open.
#include "plugin/ArchiveCache.h"
#include "plugin/Exports.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/HostBlocks.h"
#include "tests/support/HostCalls.h"
#include "tests/support/ModuleFixture.h"

#include <cstring>
#include <set>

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

bool IsIoOperation(Operation op) {
    return op == Operation::Open || op == Operation::SizeQuery || op == Operation::Seek ||
           op == Operation::Read || op == Operation::Identity;
}

// Codes a failing platform call may lead to. An I/O failure inside a probe
// makes that probe decline: the call then fails as an unknown format, or
// succeeds when the probe would have declined anyway.
std::set<Result> AllowedResults(Operation op) {
    if (IsIoOperation(op))
        return {ResultOk, ResultReadError, ResultUnknownFormat};
    return {ResultNoMemory};
}

// The sweep's last attempt of each series fires nothing and must succeed.
void ExpectAllowed(const FailurePoint& point, Result result) {
    if (!faults::Fired())
        EXPECT_EQ(result, ResultOk) << Describe(point) << " did not fire";
    else
        EXPECT_TRUE(AllowedResults(point.operation).count(result))
            << Describe(point) << " gave " << result;
}

class FailurePathTest : public ModuleTest {
protected:
    const Bytes member0 = Bytes(40, 'a');
    const Bytes member1 = {'R', 'I', 'F', 'F', 1, 2, 3, 4, 5}; // at 16 + 40 = 0x38
    std::string previous_ = dir_.Write("previous.vaf", WriteVafArchive({Bytes(8, 'p')}));
    std::string archive_ = dir_.Write("archive.vaf", WriteVafArchive({member0, member1}));
    int32_t baseline_ = faults::LiveBlocks();

    // The cache holds another archive before each attempt.
    void CacheThePrevious() {
        faults::Disarm();
        ASSERT_EQ(ListArchive(previous_).result, ResultOk);
        ASSERT_EQ(CachedPath(), previous_);
    }
    // The cache already holds the archive under test.
    void CacheTheArchive() {
        faults::Disarm();
        ASSERT_EQ(ListArchive(archive_).result, ResultOk);
    }
    // Only the cached index table stays alive between calls.
    void ExpectNothingLeft(const FailurePoint& point) {
        EXPECT_EQ(faults::LiveBlocks(), baseline_ + 1) << Describe(point);
        EXPECT_EQ(faults::OpenFiles(), 0) << Describe(point);
    }
    // True when the point lies after the index load: the last allocation or
    // any lock of a block made after the load, or the last `lateOps` calls.
    static bool AfterLoad(const FailurePoint& point, const CallCounts& counts,
                          std::set<Operation> lateLastCalls) {
        if (point.operation == Operation::Lock)
            return true;
        return lateLastCalls.count(point.operation) &&
               point.call == counts[uint32_t(point.operation)];
    }
};

TEST_F(FailurePathTest, Listing) {
    auto attempt = [&] {
        platform::MemoryHandle list = nullptr;
        if (GetArchiveInfo(archive_.c_str(), 0, 0, &list) == ResultOk)
            platform::FreeMovable(list);
    };
    CallCounts counts = CountCalls([&] { CacheThePrevious(); }, attempt);
    uint32_t points =
        SweepFailurePoints([&] { CacheThePrevious(); },
                           [&](const FailurePoint& point) {
                               platform::MemoryHandle list = sentinelHandle;
                               Result result = GetArchiveInfo(archive_.c_str(), 0, 0, &list);
                               faults::Disarm();
                               ExpectAllowed(point, result);
                               if (result == ResultOk) {
                                   EXPECT_EQ(TakeBlock(list).size(), 3 * sizeof(FileInfo));
                               } else {
                                   EXPECT_EQ(list, sentinelHandle) << Describe(point);
                                   // Only the listing block is made after a successful load.
                                   bool loaded = AfterLoad(point, counts, {Operation::Allocation});
                                   EXPECT_EQ(CachedPath(), loaded ? archive_ : previous_)
                                       << Describe(point);
                               }
                               ExpectNothingLeft(point);
                           });
    EXPECT_GT(points, 10u);
    std::printf("listing: %u failure points\n", points);
}

TEST_F(FailurePathTest, Lookup) {
    uint32_t points = SweepFailurePoints(
        [&] { CacheThePrevious(); },
        [&](const FailurePoint& point) {
            FileInfo info;
            std::memset(&info, 0x5A, sizeof info);
            Result result = GetFileInfo(archive_.c_str(), 0, "00000038.wav", 0x80, &info);
            faults::Disarm();
            ExpectAllowed(point, result);
            if (result == ResultOk) {
                EXPECT_EQ(info.position, 0x38u);
            } else {
                for (size_t i = 0; i < sizeof info; ++i)
                    ASSERT_EQ(reinterpret_cast<const uint8_t*>(&info)[i], 0x5A) << Describe(point);
                EXPECT_EQ(CachedPath(), previous_)
                    << Describe(point) << ": a failed load keeps the cache";
            }
            ExpectNothingLeft(point);
        });
    EXPECT_GT(points, 10u);
    std::printf("lookup: %u failure points\n", points);
}

TEST_F(FailurePathTest, ExtractionWithTheIndexToLoad) {
    auto attempt = [&] { BareExtract(archive_, 0x38); };
    CallCounts counts = CountCalls([&] { CacheThePrevious(); }, attempt);
    uint32_t points = SweepFailurePoints(
        [&] { CacheThePrevious(); },
        [&](const FailurePoint& point) {
            platform::MemoryHandle block = sentinelHandle;
            Result result = GetFile(archive_.c_str(), 0x38, &block, 0x100, nullptr, 0);
            faults::Disarm();
            ExpectAllowed(point, result);
            if (result == ResultOk) {
                EXPECT_EQ(TakeBlock(block), member1);
            } else {
                EXPECT_EQ(block, sentinelHandle) << Describe(point);
                // After the load: the member block, the extraction's own open,
                // its seek and its read.
                bool loaded = AfterLoad(
                    point, counts,
                    {Operation::Allocation, Operation::Open, Operation::Seek, Operation::Read});
                EXPECT_EQ(CachedPath(), loaded ? archive_ : previous_) << Describe(point);
                if (loaded) {
                    bool memory = point.operation == Operation::Allocation ||
                                  point.operation == Operation::Lock;
                    EXPECT_EQ(result, memory ? ResultNoMemory : ResultReadError) << Describe(point);
                }
            }
            ExpectNothingLeft(point);
        });
    EXPECT_GT(points, 10u);
    std::printf("extraction, index to load: %u failure points\n", points);
}

TEST_F(FailurePathTest, ExtractionFromTheCachedIndex) {
    uint32_t points =
        SweepFailurePoints([&] { CacheTheArchive(); },
                           [&](const FailurePoint& point) {
                               platform::MemoryHandle block = sentinelHandle;
                               Result result =
                                   GetFile(archive_.c_str(), 16, &block, 0x100, nullptr, 0);
                               faults::Disarm();
                               ExpectAllowed(point, result);
                               if (result == ResultOk)
                                   EXPECT_EQ(TakeBlock(block), member0);
                               else
                                   EXPECT_EQ(block, sentinelHandle) << Describe(point);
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
        HostMember member = ExtractMember(archive_, 16);
        EXPECT_TRUE(faults::Fired()) << c.what;
        EXPECT_EQ(member.result, c.expected) << c.what;
        faults::Disarm();
    }
}

} // namespace
} // namespace quorlend::testing
