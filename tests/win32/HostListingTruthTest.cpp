// The listing tells a host the truth: every block GetFile hands over is as
// large (GlobalSize) as the listed filesize and GetFileInfo's, and an archive
// replaced behind its path is indexed afresh.
#include "tests/hardening/RepresentativeArchives.h"
#include "tests/support/ListedSizeArchives.h"
#include "tests/support/ReplacedArchives.h"
#include "tests/support/TempFiles.h"
#include "tests/win32/HostArchiveCalls.h"
#include "tests/win32/HostModule.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quorlend::host {
namespace {

using testing::Bytes;
using testing::ListedSizeArchive;
using testing::ListedSizeException;

std::vector<ListedSizeArchive> EveryArchive() {
    std::vector<ListedSizeArchive> archives = testing::ListedSizeArchives();
    for (const hardening::RepresentativeArchive& archive : hardening::RepresentativeArchives())
        archives.push_back({"representative-" + archive.fileName, archive.bytes, {}});
    const testing::ReplacedArchives replaced = testing::MakeReplacedArchives();
    for (const Bytes* bytes : {&replaced.vaf, &replaced.bin, &replaced.otherBin})
        archives.push_back({"replaced.dat", *bytes, {}});
    return archives;
}

ListedSizeException ExceptionOf(const ListedSizeArchive& archive, uint32_t index) {
    for (const auto& [member, exception] : archive.exceptions)
        if (member == index)
            return exception;
    return ListedSizeException::None;
}

TEST(HostListingTruth, EveryDeliveredBlockHasTheListedSize) {
    testing::TempDir dir;
    for (const ListedSizeArchive& archive : EveryArchive()) {
        SCOPED_TRACE(archive.fileName);
        const std::string path = dir.Write(archive.fileName, archive.bytes);
        const std::vector<MemberRecord> records = ListMembers(path);
        ASSERT_FALSE(records.empty());
        uint32_t delivered = 0;
        for (uint32_t k = 0; k < records.size(); ++k) {
            const MemberRecord& record = records[k];
            SCOPED_TRACE("member " + std::to_string(k) + " " + record.Name());
            const ListedSizeException exception = ExceptionOf(archive, k);
            // Lookup by position finds the first member there, and lookup by
            // name the first of that name.
            bool sharedPosition = false, sharedName = false;
            for (uint32_t j = 0; j < k; ++j) {
                sharedPosition |= records[j].position == record.position;
                sharedName |= records[j].Name() == record.Name();
            }
            HostMemberAnswer member = TryExtractMember(path, record.position);
            if (member.result != ResultOk || sharedPosition)
                continue;
            if (exception != ListedSizeException::None) {
                EXPECT_NE(member.block.size, record.filesize)
                    << Describe(exception) << " no longer differs: take it off the exceptions";
                continue;
            }
            ++delivered;
            EXPECT_EQ(member.block.size, record.filesize);
            if (sharedName)
                continue;
            uint8_t info[RecordSize];
            ASSERT_EQ(ModuleExports().GetFileInfo(path.c_str(), 0, record.Name().c_str(), 0, info),
                      ResultOk);
            EXPECT_EQ(ReadRecord(info).filesize, record.filesize);
        }
        EXPECT_GT(delivered, 0u) << "no member of the archive was delivered";
    }
}

// Every member extracted, then the listing: what a host sees of one path.
struct Seen {
    std::vector<HostMemberAnswer> members;
    HostListingAnswer listing;
};

Seen SeeArchive(const std::string& path, const std::vector<uint32_t>& positions) {
    Seen seen;
    for (uint32_t position : positions)
        seen.members.push_back(TryExtractMember(path, position));
    seen.listing = TryListMembers(path);
    return seen;
}

bool SameRecord(const MemberRecord& a, const MemberRecord& b) {
    return a.method == b.method && a.position == b.position && a.compsize == b.compsize &&
           a.filesize == b.filesize && a.timestamp == b.timestamp && a.path == b.path &&
           a.filename == b.filename && a.crc == b.crc;
}

void ExpectSameAsFresh(const Seen& got, const Seen& fresh) {
    ASSERT_EQ(got.members.size(), fresh.members.size());
    for (size_t i = 0; i < got.members.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got.members[i].result, fresh.members[i].result);
        EXPECT_EQ(got.members[i].block.bytes, fresh.members[i].block.bytes);
    }
    EXPECT_EQ(got.listing.result, fresh.listing.result);
    ASSERT_EQ(got.listing.records.size(), fresh.listing.records.size());
    for (size_t i = 0; i < got.listing.records.size(); ++i)
        EXPECT_TRUE(SameRecord(got.listing.records[i], fresh.listing.records[i])) << "record " << i;
}

// A, then B of another kind and size renamed over it, then B rewritten in
// place as C (same kind and size, other contents, a later write time): after
// each, every call at the path answers as for a path that only ever held
// that archive.
TEST(HostListingTruth, ReplacedArchiveIsIndexedAfresh) {
    const testing::ReplacedArchives archives = testing::MakeReplacedArchives();
    const std::vector<const Bytes*> sequence = {&archives.vaf, &archives.bin, &archives.otherBin};
    testing::TempDir dir;
    std::vector<uint32_t> positions;
    for (const Bytes* archive : sequence)
        for (const MemberRecord& record : ListMembers(dir.Write("fresh", *archive)))
            positions.push_back(record.position);
    std::vector<Seen> fresh;
    for (size_t i = 0; i < sequence.size(); ++i)
        fresh.push_back(SeeArchive(dir.Write("fresh" + std::to_string(i), *sequence[i]), positions));

    const std::string path = dir.Write("p.dat", archives.vaf);
    {
        SCOPED_TRACE("the first archive");
        ExpectSameAsFresh(SeeArchive(path, positions), fresh[0]);
    }
    testing::ReplaceByRename(path, archives.bin);
    {
        SCOPED_TRACE("another kind renamed over it");
        ExpectSameAsFresh(SeeArchive(path, positions), fresh[1]);
    }
    testing::RewriteLater(path, archives.otherBin);
    {
        SCOPED_TRACE("rewritten in place, same kind and size");
        ExpectSameAsFresh(SeeArchive(path, positions), fresh[2]);
    }
}

} // namespace
} // namespace quorlend::host
