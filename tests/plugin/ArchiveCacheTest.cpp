// The cache of the most recent archive: when the index is loaded again and
// when it is not. An archive replaced behind its path: ReplacedArchiveTest.cpp.
#include "plugin/ArchiveCache.h"
#include "formats/ArchiveIndex.h"
#include "platform/FaultHooks.h"
#include "plugin/Exports.h"
#include "plugin/TableSizes.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/Host.h"

#include <cstring>
#include <filesystem>

namespace quorlend::testing {
namespace {

// Member i is 3 + i bytes of the letter 'a' + i, so Archive(2) holds "aaa" and "bbbb". Tests
// rewrite a file with another member count and tell from the number of records which version was
// indexed.
Bytes Archive(size_t members) {
    std::vector<Bytes> contents;
    for (size_t i = 0; i < members; ++i)
        contents.push_back(Bytes(3 + i, uint8_t('a' + i)));
    return WriteVafArchive(contents);
}

std::string CachedPath() {
    return SnapshotArchiveCache().path;
}

class ArchiveCacheTest : public HostTest {};

// Opens of the archive file that one listing makes: a load probes and
// indexes, a call served from the cache only runs the exports' probe chain.
uint32_t OpensOfListing(const std::string& path) {
    // Disarming also restarts the call counts, so the number read below belongs to this one
    // listing.
    platform::faults::Disarm();
    platform::MemoryHandle list = nullptr;
    // EXPECT, not ASSERT: the fatal form needs a function that returns void. The handle starts as
    // null so that a failed call leaves nothing to free.
    EXPECT_EQ(GetArchiveInfo(path.c_str(), 0, 0, &list), ResultOk);
    uint32_t opens = platform::faults::Calls(platform::faults::Operation::Open);
    if (list)
        platform::FreeMovable(list);
    return opens;
}

TEST_F(ArchiveCacheTest, SamePathIsServedFromTheCacheWhileTheFileStaysTheSame) {
    std::string path = dir_.Write("a.vaf", Archive(2));
    uint32_t loadOpens = OpensOfListing(path);
    uint32_t cachedOpens = OpensOfListing(path);
    // The two counts are compared with each other, not with fixed numbers, so a change in the
    // probe chain does not break the test.
    EXPECT_LT(cachedOpens, loadOpens);
    EXPECT_EQ(TheHost().List(path).records.size(), 2u);
    EXPECT_EQ(CachedPath(), path);
}

TEST_F(ArchiveCacheTest, AnotherSpellingOfTheSameFileLoadsAgain) {
    std::string path = dir_.Write("a.vaf", Archive(2));
    ASSERT_EQ(TheHost().List(path).records.size(), 2u);
    dir_.Write("a.vaf", Archive(4));
    std::string other = dir_.path() + "/./a.vaf";
    // Two records here would mean that the index loaded under the first spelling was used again.
    EXPECT_EQ(TheHost().List(other).records.size(), 4u);
    // The cache keeps the path as the caller spelled it, with the "/./" still in it.
    EXPECT_EQ(CachedPath(), other);
}

TEST_F(ArchiveCacheTest, PathsDifferingInCaseAreDifferentArchives) {
    std::string lower = dir_.Write("case.vaf", Archive(2));
    EXPECT_EQ(TheHost().List(lower).records.size(), 2u);
    // On a file system that ignores case (Windows) this rewrites the same
    // file; either way the other spelling must load again.
    std::string upper = dir_.Write("CASE.vaf", Archive(3));
    EXPECT_EQ(TheHost().List(upper).records.size(), 3u);
    EXPECT_EQ(CachedPath(), upper);
}

TEST_F(ArchiveCacheTest, FailedLoadKeepsThePreviousArchiveAndIsRetried) {
    std::string a = dir_.Write("a.vaf", Archive(2));
    // 20 bytes, (16,2) (18,2): recognised, but the last signature read fails.
    std::string b = dir_.Write(
        "b.vaf", Bytes{16, 0, 0, 0, 2, 0, 0, 0, 18, 0, 0, 0, 2, 0, 0, 0, 'B', 'M', 'x', 'x'});
    // The first listing loads a and the second is served from the cache; the lower count is the
    // yardstick for the listing of a after b has failed.
    uint32_t loadOpens = OpensOfListing(a);
    uint32_t cachedOpens = OpensOfListing(a);
    ASSERT_LT(cachedOpens, loadOpens);
    EXPECT_EQ(TheHost().List(b).result, ResultReadError);
    EXPECT_EQ(CachedPath(), a);
    EXPECT_EQ(OpensOfListing(a), cachedOpens) << "a was served without reading it again";
    // The path stays the same and the contents become valid, so a remembered failure would show up
    // here.
    dir_.Write("b.vaf", Archive(3));
    EXPECT_EQ(TheHost().List(b).records.size(), 3u) << "b is loaded again on the next call";
}

TEST_F(ArchiveCacheTest, LookupOfAMissingNameStillCachesTheArchive) {
    std::string a = dir_.Write("a.vaf", Archive(2));
    std::string b = dir_.Write("b.vaf", Archive(3));
    ASSERT_EQ(TheHost().List(a).result, ResultOk);
    FileInfo info;
    // The index has to be loaded before any name can be compared, so b takes the place of a in the
    // cache even though the lookup finds nothing.
    EXPECT_EQ(GetFileInfo(b.c_str(), 0, "NOPE", 0, &info), ResultUnknownFormat);
    EXPECT_EQ(CachedPath(), b);
    EXPECT_EQ(SnapshotArchiveCache().entryCount, 3u);
}

// Each round adds 41 characters, a slash and a 40-letter name, so a base shorter than the minimum
// ends at most 40 past it. A base of 20 with a minimum of 200 takes five rounds and gives 225.
std::string DeepFolder(const std::string& base, size_t minimumLength) {
    std::string path = base;
    while (path.size() < minimumLength)
        path += "/" + std::string(40, 'd');
    std::filesystem::create_directories(path);
    return path;
}

TEST_F(ArchiveCacheTest, PathTooLongToCacheIsServedWithoutCaching) {
    std::string cached = dir_.Write("a.vaf", Archive(2));
    ASSERT_EQ(TheHost().List(cached).result, ResultOk);
    std::string folder = DeepFolder(dir_.path(), 280);
    std::string longPath = folder + "/long.vaf";
    TempDir::WriteTo(longPath, Archive(4));
    // Stops the test if the capacity ever grows past this path, since the checks below would then
    // prove nothing about uncached paths.
    ASSERT_GT(longPath.size(), CachedPathLength);

    HostListing listing = TheHost().List(longPath);
    ASSERT_EQ(listing.result, ResultOk);
    EXPECT_EQ(listing.records.size(), 4u);
    HostMember member = TheHost().Extract(longPath, listing.records[3].position);
    ASSERT_EQ(member.result, ResultOk);
    // Record 3 was written as 3 + 3 bytes of 'a' + 3, hence six times 'd'.
    EXPECT_EQ(member.bytes, Bytes(6, 'd'));
    FileInfo info;
    EXPECT_EQ(GetFileInfo(longPath.c_str(), 0, listing.records[1].Name().c_str(), 0, &info),
              ResultOk);
    EXPECT_EQ(CachedPath(), cached) << "the cache still holds the last archive it could keep";
}

TEST_F(ArchiveCacheTest, PathOfExactlyTheCapacityIsCached) {
    std::string folder = DeepFolder(dir_.path(), 200);
    // The name fills what the folder and one slash leave free. The folder must be at least two
    // characters shorter than the capacity: one less gives an empty name, and beyond that the
    // unsigned subtraction wraps to a huge length.
    std::string name(CachedPathLength - folder.size() - 1, 'n');
    std::string path = folder + "/" + name;
    ASSERT_EQ(path.size(), CachedPathLength);
    TempDir::WriteTo(path, Archive(2));
    ASSERT_EQ(TheHost().List(path).result, ResultOk);
    EXPECT_EQ(CachedPath(), path);
}

TEST(TableSizes, CountsWhoseBlocksWouldPass32BitsAreRefused) {
    const uint64_t limit = 0xFFFFFFFFull;
    // Division rounds down, so each maximum is the last count that still fits. With records of 100
    // bytes the quotient would be 42949672, and giving one slot to the end record leaves 42949671.
    const uint32_t maxEntries = uint32_t(limit / sizeof(ArchiveEntry));
    const uint32_t maxRecords = uint32_t(limit / sizeof(FileInfo)) - 1; // plus the end record
    uint32_t bytes = 0;
    EXPECT_TRUE(IndexTableBytes(0, &bytes));
    EXPECT_EQ(bytes, 0u);
    EXPECT_TRUE(IndexTableBytes(maxEntries, &bytes));
    // The expected size is worked out in 64 bits, so a product that wrapped in 32 bits would not
    // match it.
    EXPECT_EQ(bytes, uint64_t(maxEntries) * sizeof(ArchiveEntry));
    EXPECT_FALSE(IndexTableBytes(maxEntries + 1, &bytes));
    EXPECT_FALSE(IndexTableBytes(0xFFFFFFFF, &bytes));
    // A listing without members still needs room for its end record.
    EXPECT_TRUE(ListingBlockBytes(0, uint32_t(sizeof(FileInfo)), &bytes));
    EXPECT_EQ(bytes, sizeof(FileInfo));
    EXPECT_TRUE(ListingBlockBytes(maxRecords, uint32_t(sizeof(FileInfo)), &bytes));
    EXPECT_EQ(bytes, (uint64_t(maxRecords) + 1) * sizeof(FileInfo));
    EXPECT_FALSE(ListingBlockBytes(maxRecords + 1, uint32_t(sizeof(FileInfo)), &bytes));
    // Adding the end record to this count in 32 bits would give 0, which would look like a tiny
    // block that fits.
    EXPECT_FALSE(ListingBlockBytes(0xFFFFFFFF, uint32_t(sizeof(FileInfo)), &bytes));
}

} // namespace
} // namespace quorlend::testing
