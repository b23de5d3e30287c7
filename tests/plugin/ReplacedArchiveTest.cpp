// An archive replaced behind its path is indexed afresh, natively and
// through the loaded module.
#include "tests/support/Host.h"
#include "tests/support/ReplacedArchives.h"

#include <filesystem>

namespace quorlend::testing {
namespace {

// Every member extracted, then the listing: what a host sees of one path.
struct Seen {
    std::vector<HostMember> members;
    HostListing listing;
};

Seen SeeArchive(Host& host, const std::string& path, const std::vector<uint32_t>& positions) {
    Seen seen;
    for (uint32_t position : positions)
        seen.members.push_back(host.Extract(path, position));
    seen.listing = host.List(path);
    return seen;
}

void ExpectSameAsFresh(const Seen& got, const Seen& fresh) {
    ASSERT_EQ(got.members.size(), fresh.members.size());
    for (size_t i = 0; i < got.members.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got.members[i].result, fresh.members[i].result);
        EXPECT_EQ(got.members[i].bytes, fresh.members[i].bytes);
    }
    EXPECT_EQ(got.listing.result, fresh.listing.result);
    ASSERT_EQ(got.listing.records.size(), fresh.listing.records.size());
    for (size_t i = 0; i < got.listing.records.size(); ++i)
        EXPECT_TRUE(got.listing.records[i] == fresh.listing.records[i]) << "record " << i;
}

class ReplacedArchive : public HostTest {};

// A, then B of another kind and size renamed over it, then B rewritten in
// place as C (same kind and size, other contents, a later write time): after
// each, every call at the path answers as for a path that only ever held
// that archive. Once the file is gone, nothing is served from the cache.
TEST_F(ReplacedArchive, IsIndexedAfresh) {
    const ReplacedArchives archives = MakeReplacedArchives();
    const std::vector<const Bytes*> sequence = {&archives.vaf, &archives.bin, &archives.otherBin};
    ASSERT_NE(archives.vaf.size(), archives.bin.size());
    ASSERT_EQ(archives.bin.size(), archives.otherBin.size());
    ASSERT_NE(archives.bin, archives.otherBin);

    std::vector<uint32_t> positions;
    for (const Bytes* archive : sequence)
        for (const HostRecord& record : ListRecords(host_, dir_.Write("fresh", *archive)))
            positions.push_back(record.position);
    std::vector<Seen> fresh;
    for (size_t i = 0; i < sequence.size(); ++i)
        fresh.push_back(
            SeeArchive(host_, dir_.Write("fresh" + std::to_string(i), *sequence[i]), positions));

    const std::string path = dir_.Write("p.dat", archives.vaf);
    {
        SCOPED_TRACE("the first archive");
        ExpectSameAsFresh(SeeArchive(host_, path, positions), fresh[0]);
    }
    ReplaceByRename(path, archives.bin);
    {
        SCOPED_TRACE("another kind renamed over it");
        ExpectSameAsFresh(SeeArchive(host_, path, positions), fresh[1]);
    }
    RewriteLater(path, archives.otherBin);
    {
        SCOPED_TRACE("rewritten in place, same kind and size");
        ExpectSameAsFresh(SeeArchive(host_, path, positions), fresh[2]);
    }
    std::filesystem::remove(path);
    EXPECT_EQ(host_.List(path).result, ResultUnknownFormat);
    EXPECT_EQ(host_.Extract(path, positions[0]).result, ResultUnknownFormat);
}

} // namespace
} // namespace quorlend::testing
