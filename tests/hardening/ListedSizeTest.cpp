// What the listing promises is what extraction delivers, natively and
// through the loaded module: for every member of every archive the project's
// writers make that extracts, the block's size (GlobalSize under Wine)
// equals the listed filesize and the one GetFileInfo gives, and its bytes are
// those the library's own reader delivers in this program.
#include "common/ColorSetting.h"
#include "formats/Archive.h"
#include "tests/hardening/RepresentativeArchives.h"
#include "tests/support/Host.h"
#include "tests/support/ListedSizeArchives.h"
#include "tests/support/ReplacedArchives.h"
#include "tests/support/WrittenSamples.h"

namespace quorlend::testing {
namespace {

std::vector<ListedSizeArchive> EveryArchive() {
    std::vector<ListedSizeArchive> archives = ListedSizeArchives();
    for (const hardening::RepresentativeArchive& archive : hardening::RepresentativeArchives())
        archives.push_back({"representative-" + archive.fileName, archive.bytes, {}});
    const ReplacedArchives replaced = MakeReplacedArchives();
    for (const Bytes* bytes : {&replaced.vaf, &replaced.bin, &replaced.otherBin})
        archives.push_back({"replaced.dat", *bytes, {}});
    for (const SampleArchive& written : WrittenSampleArchives())
        archives.push_back({written.fileName, written.bytes, {}});
    return archives;
}

ListedSizeException ExceptionOf(const ListedSizeArchive& archive, uint32_t index) {
    for (const auto& [member, exception] : archive.exceptions)
        if (member == index)
            return exception;
    return ListedSizeException::None;
}

class ListedSize : public HostTest {};

TEST_F(ListedSize, EveryDeliveredBlockHasTheListedSize) {
    for (const ListedSizeArchive& archive : EveryArchive()) {
        SCOPED_TRACE(archive.fileName);
        const std::string path = dir_.Write(archive.fileName, archive.bytes);
        const std::vector<HostRecord> records = ListRecords(host_, path);
        ASSERT_FALSE(records.empty());
        Archive native;
        ASSERT_EQ(native.Open(path.c_str()), ResultOk);
        ASSERT_EQ(native.entryCount(), records.size());
        const DecodingContext context{ReadStoredBackgroundColor()};
        uint32_t delivered = 0;
        for (uint32_t k = 0; k < records.size(); ++k) {
            const HostRecord& record = records[k];
            SCOPED_TRACE("member " + std::to_string(k) + " " + record.Name());
            const ListedSizeException exception = ExceptionOf(archive, k);
            // Lookup by position finds the first member there, and lookup by
            // name the first of that name.
            bool sharedPosition = false, sharedName = false;
            for (uint32_t j = 0; j < k; ++j) {
                sharedPosition |= records[j].position == record.position;
                sharedName |= records[j].Name() == record.Name();
            }
            const HostMember member = host_.Extract(path, record.position);
            if (member.result != ResultOk || sharedPosition)
                continue;
            if (exception != ListedSizeException::None) {
                EXPECT_NE(member.blockSize, record.filesize)
                    << Describe(exception) << " no longer differs: take it off the exceptions";
                continue;
            }
            ++delivered;
            MovableBlock block;
            ASSERT_EQ(native.Extract(k, context, block), ResultOk);
            const uint8_t* bytes = block.size() ? block.Lock() : nullptr;
            EXPECT_EQ(member.bytes, Bytes(bytes, bytes + (bytes ? block.size() : 0)));
            EXPECT_EQ(member.blockSize, record.filesize);
            EXPECT_EQ(member.bytes.size(), record.filesize);
            if (sharedName)
                continue;
            const HostLookup lookup = host_.Lookup(path, record.Name());
            ASSERT_EQ(lookup.result, ResultOk);
            EXPECT_EQ(lookup.record.filesize, record.filesize);
        }
        EXPECT_GT(delivered, 0u) << "no member of the archive was delivered";
    }
}

} // namespace
} // namespace quorlend::testing
