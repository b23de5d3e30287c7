// What the listing promises is what extraction delivers: for every member of
// every archive the project's writers make that extracts, the block's size
// equals the listed filesize and the one GetFileInfo gives.
#include "plugin/Exports.h"
#include "tests/hardening/RepresentativeArchives.h"
#include "tests/support/HostCalls.h"
#include "tests/support/ListedSizeArchives.h"
#include "tests/support/ModuleFixture.h"
#include "tests/support/ReplacedArchives.h"

#include <cstring>

namespace quorlend::testing {
namespace {

std::vector<ListedSizeArchive> EveryArchive() {
    std::vector<ListedSizeArchive> archives = ListedSizeArchives();
    for (const hardening::RepresentativeArchive& archive : hardening::RepresentativeArchives())
        archives.push_back({"representative-" + archive.fileName, archive.bytes, {}});
    const ReplacedArchives replaced = MakeReplacedArchives();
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

class ListedSizeTest : public ModuleTest {};

TEST_F(ListedSizeTest, EveryDeliveredBlockHasTheListedSize) {
    for (const ListedSizeArchive& archive : EveryArchive()) {
        SCOPED_TRACE(archive.fileName);
        const std::string path = dir_.Write(archive.fileName, archive.bytes);
        HostListing listing = ListArchive(path);
        ASSERT_EQ(listing.result, ResultOk);
        uint32_t delivered = 0;
        for (uint32_t k = 0; k < listing.members.size(); ++k) {
            const FileInfo& record = listing.members[k];
            SCOPED_TRACE(std::string("member ") + std::to_string(k) + " " + record.filename);
            const ListedSizeException exception = ExceptionOf(archive, k);
            // Lookup by position finds the first member there, and lookup by
            // name the first of that name.
            bool sharedPosition = false, sharedName = false;
            for (uint32_t j = 0; j < k; ++j) {
                sharedPosition |= listing.members[j].position == record.position;
                sharedName |= std::strcmp(listing.members[j].filename, record.filename) == 0;
            }
            HostMember member = ExtractMember(path, record.position);
            if (member.result != ResultOk || sharedPosition)
                continue;
            if (exception != ListedSizeException::None) {
                EXPECT_NE(member.bytes.size(), record.filesize)
                    << Describe(exception) << " no longer differs: take it off the exceptions";
                continue;
            }
            ++delivered;
            EXPECT_EQ(member.bytes.size(), record.filesize);
            if (sharedName)
                continue;
            FileInfo info;
            ASSERT_EQ(GetFileInfo(path.c_str(), 0, record.filename, 0, &info), ResultOk);
            EXPECT_EQ(info.filesize, record.filesize);
        }
        EXPECT_GT(delivered, 0u) << "no member of the archive was delivered";
    }
}

} // namespace
} // namespace quorlend::testing
