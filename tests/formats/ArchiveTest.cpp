// The archive library the tool uses against the plug-in a host uses: for
// every archive the tests make, the same entries, the same bytes for every
// member and the same result codes, also where a member or a file fails.
#include "formats/Archive.h"
#include "plugin/Settings.h"
#include "tests/support/Host.h"
#include "tests/support/ListedSizeArchives.h"
#include "tests/support/OverclaimingMembers.h"
#include "tests/support/SampleArchives.h"

#include <cstring>

namespace quorlend::testing {
namespace {

struct NamedArchive {
    std::string fileName;
    Bytes bytes;
};

std::vector<NamedArchive> AllArchives() {
    std::vector<NamedArchive> all;
    for (SampleArchive& sample : SampleArchives())
        all.push_back({sample.fileName, std::move(sample.bytes)});
    for (ListedSizeArchive& listed : ListedSizeArchives())
        all.push_back({listed.fileName, std::move(listed.bytes)});
    // A member listed as empty whose extraction fails, beside others that work.
    all.push_back({"claims.vct", OverclaimingVctArchive()});
    all.push_back({"claims.bin", OverclaimingBinArchive()});
    return all;
}

class ArchiveLibrary : public HostTest {};

TEST_F(ArchiveLibrary, ExtractDeliversWhatGetFileDelivers) {
    const DecodingContext context{BackgroundColor.load()};
    for (const NamedArchive& named : AllArchives()) {
        SCOPED_TRACE(named.fileName);
        const std::string path = dir_.Write(named.fileName, named.bytes);
        HostListing listing = host_.List(path);
        Archive archive;
        ASSERT_EQ(archive.Open(path.c_str()), listing.result);
        ASSERT_EQ(archive.entryCount(), listing.records.size());
        for (uint32_t i = 0; i < archive.entryCount(); ++i) {
            const FileInfo& info = archive.entries()[i].info;
            const HostRecord& record = listing.records[i];
            SCOPED_TRACE("member " + std::to_string(i) + " " + record.Name());
            EXPECT_EQ(info.position, record.position);
            EXPECT_EQ(info.compsize, record.compsize);
            EXPECT_EQ(info.filesize, record.filesize);
            EXPECT_EQ(std::string(info.filename, strnlen(info.filename, sizeof info.filename)),
                      record.Name());
            // GetFile takes a position and answers for the first member there.
            uint32_t first = 0;
            while (archive.entries()[first].info.position != info.position)
                ++first;
            if (first != i)
                continue;
            HostMember delivered = host_.Extract(path, info.position);
            MovableBlock block;
            EXPECT_EQ(archive.Extract(i, context, block), delivered.result);
            if (delivered.result != ResultOk) {
                EXPECT_FALSE(block) << "a failed extraction keeps no block";
                continue;
            }
            const uint8_t* bytes = block.size() ? block.Lock() : nullptr;
            EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + (bytes ? block.size() : 0)),
                      delivered.bytes);
        }
    }
}

TEST_F(ArchiveLibrary, OpenAnswersAsTheListingDoes) {
    const std::string paths[] = {dir_.PathOf("missing.bin"),
                                 dir_.Write("junk.bin", Bytes(400, 'j')),
                                 dir_.Write("tiny.vct", {1}), dir_.path()};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        Archive archive;
        const Result result = archive.Open(path.c_str());
        EXPECT_NE(result, ResultOk);
        EXPECT_EQ(result, host_.List(path).result);
        EXPECT_EQ(archive.entryCount(), 0u);
    }
}

} // namespace
} // namespace quorlend::testing
