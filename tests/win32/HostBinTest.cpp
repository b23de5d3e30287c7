// A host's view of BIN archives: the listing's sizes by member form, names
// as stored, members decoded byte for byte, DIFF members delivered as 24- and
// 32-bit BMP files over pure green and read back by the system's image
// loader, and output variables left alone on every failure.
#include "tests/support/ArchiveWriters.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/TempFiles.h"
#include "tests/win32/HostArchiveCalls.h"
#include "tests/win32/HostModule.h"
#include "tests/win32/HostPayloadFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorlend::host {
namespace {

using testing::BinMember;
using testing::Bytes;
using testing::DiffImage;

// Turns on the encoder's "acp" head, where Plain keeps the default options. The fixture uses both,
// so text and DIFF members each occur in either form.
Bytes Acp(const Bytes& data) {
    testing::LzwEncodeOptions options;
    options.acpForm = true;
    return testing::LzwEncode(data, options);
}
Bytes Plain(const Bytes& data) {
    return testing::LzwEncode(data);
}

// Rows are padded to a multiple of 4 bytes and 54 bytes of headers come on top. A 24-bit image 37
// wide has 111-byte rows padded to 112, so with 23 rows the file takes 112 * 23 + 54 = 2630 bytes;
// 32-bit rows need no padding.
uint32_t BmpSize(const DiffImage& image) {
    const uint32_t stride = image.bitCount == 32 ? 4 * image.width : (3 * image.width + 3) & ~3u;
    return stride * image.height + 54;
}

// Builds one archive of six members for each test. The tests pick members by index, so the order
// of members_ is part of the fixture: a new member belongs at the end, with its size added to the
// listing test's table.
class HostBin : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes the framework skip the test body, so no test calls into a
        // module that did not load.
        ASSERT_NE(LoadedModule(), nullptr) << ModulePath();
        // Long enough that the dictionary fills and starts again.
        text_ = MakeTextLike(700000, 11);
        noise_ = MakeNoise(5000, 12);
        shortText_ = MakeTextLike(6000, 13);
        sprite24_ = MakeSparseImage(37, 23, 24, 14); // rows padded to 112 bytes
        sprite32_ = MakeSparseImage(50, 31, 32, 15);
        unended_ = MakeSparseImage(21, 9, 24, 16);
        members_ = {
            {"text.txt", Acp(text_)},
            {"noise.dat", Plain(noise_)},
            {"Read Me.Txt", Plain(shortText_)},
            {"sprite24.bmp", Acp(testing::EncodeDiff(sprite24_))},
            {"sprite32.bmp", Plain(testing::EncodeDiff(sprite32_))},
            {"unended.bmp", Acp(testing::EncodeDiff(unended_, false))},
        };
        archive_ = dir_.Write("mixed.bin", testing::WriteBinArchive(members_));
    }

    // Members lie back to back in table order, after a 12-byte head and 40 bytes per table entry.
    // With six members, member 0 starts at 12 + 40 * 6 = 252 and each later one follows the
    // stored, not the decoded, bytes before it.
    uint32_t PositionOf(size_t k) const {
        uint32_t position = uint32_t(12 + 40 * members_.size());
        for (size_t i = 0; i < k; ++i)
            position += uint32_t(members_[i].stored.size());
        return position;
    }

    const Exports& x = ModuleExports();
    testing::TempDir dir_;
    Bytes text_, noise_, shortText_;
    DiffImage sprite24_, sprite32_, unended_;
    std::vector<BinMember> members_;
    std::string archive_;
};

TEST_F(HostBin, ListingGivesDeclaredOrBmpSizesAndNamesAsStored) {
    EXPECT_EQ(x.IsSupported(archive_.c_str(), 0), 1);
    // The two plain members must differ from their stored size in opposite directions, or a
    // listing that gave the stored size, or the smaller of the two, could pass.
    ASSERT_LT(members_[2].stored.size(), shortText_.size()) << "the text must compress";
    ASSERT_GT(members_[1].stored.size(), noise_.size()) << "the noise must not";
    // In the order of members_, as the loop below reads both with the same index.
    const uint32_t sizes[] = {
        uint32_t(text_.size()),  // "acp" form: the declared size
        uint32_t(noise_.size()), // plain form: the declared size too
        uint32_t(shortText_.size()),
        BmpSize(sprite24_), // DIFF images: their BMP files
        BmpSize(sprite32_),          BmpSize(unended_),
    };
    const std::vector<MemberRecord> records = ListMembers(archive_);
    ASSERT_EQ(records.size(), members_.size());
    for (size_t k = 0; k < records.size(); ++k) {
        SCOPED_TRACE(members_[k].name);
        EXPECT_EQ(records[k].method, "Quorlend");
        EXPECT_EQ(records[k].position, PositionOf(k));
        EXPECT_EQ(records[k].compsize, members_[k].stored.size());
        EXPECT_EQ(records[k].filesize, sizes[k]);
        EXPECT_EQ(records[k].timestamp, 0u);
        EXPECT_EQ(records[k].crc, 0u);
        // The whole 200-byte field is compared, so stray bytes anywhere in it count as a failure.
        EXPECT_EQ(records[k].path, std::vector<uint8_t>(200, 0));
        EXPECT_EQ(records[k].Name(), members_[k].name);
        // The field must also be zero from the end of the name to its last byte, so nothing left
        // over in the record goes unnoticed.
        EXPECT_TRUE(
            std::all_of(records[k].filename.begin() + std::ptrdiff_t(members_[k].name.size()),
                        records[k].filename.end(), [](uint8_t b) { return b == 0; }));
    }
}

TEST_F(HostBin, MembersDecodeToAllTheirBytes) {
    struct Case {
        size_t member;
        const Bytes* data;
        size_t delivered;
    };
    // Both forms come out whole: noise (stored larger than it is) and text
    // that compresses to fewer stored bytes than it has.
    const Case cases[] = {{0, &text_, text_.size()},
                          {1, &noise_, noise_.size()},
                          {2, &shortText_, shortText_.size()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(members_[c.member].name);
        const ReceivedBlock block = ExtractMember(archive_, PositionOf(c.member));
        EXPECT_EQ(block.size, c.delivered);
        // Vector equality covers the length of the received bytes as well, while the line above
        // checks the size reported with them.
        EXPECT_TRUE(block.bytes ==
                    Bytes(c.data->begin(), c.data->begin() + std::ptrdiff_t(c.delivered)))
            << "decoded bytes differ from the source";
    }
}

TEST_F(HostBin, DiffMembersBecomeBmpFilesOverPureGreen) {
    struct Case {
        size_t member;
        const DiffImage* image;
        const char* name;
    };
    for (const Case& c : {Case{3, &sprite24_, "bin-sprite24"}, Case{4, &sprite32_, "bin-sprite32"},
                          Case{5, &unended_, "bin-unended"}}) {
        SCOPED_TRACE(c.name);
        const ReceivedBlock block = ExtractMember(archive_, PositionOf(c.member));
        // The same formula gives the listing test its expected sizes, so the listed and the
        // delivered size of a DIFF member are held to one value.
        EXPECT_EQ(block.size, BmpSize(*c.image));
        ExpectBmpOfDiff(block.bytes, *c.image);
        ExpectSystemReaderShows(dir_, c.name, block.bytes, ShownOverGreen(*c.image));
    }
}

TEST_F(HostBin, LookupsMatchNamesExactlyOrIgnoringCaseWithFlag0x80) {
    struct Case {
        const char* name;
        UINT flags;
        int expected;
        size_t member; // with ResultOk
    };
    // The upper-case name is found with 0x80 and refused with 0, so the flag alone decides. The
    // last case names an existing member, so its result comes from the unsupported flag and not
    // from a failed lookup.
    const Case cases[] = {
        {"Read Me.Txt", 0, ResultOk, 2},
        {"READ ME.TXT", 0x80, ResultOk, 2},
        {"SPRITE32.BMP", 0x80, ResultOk, 4},
        {"READ ME.TXT", 0, ResultUnknownFormat, 0},
        {"ReadMe.Txt", 0x80, ResultUnknownFormat, 0}, // the space is part of the name
        {"text.txt", 1, ResultNotImplemented, 0},
    };
    for (const Case& c : cases) {
        // Filled with a known byte so that a failing call that writes anywhere in the record is
        // noticed.
        std::vector<uint8_t> info(RecordSize, UntouchedByte);
        // Fatal on a wrong result, so the record is parsed below only after a call that succeeded.
        ASSERT_EQ(x.GetFileInfo(archive_.c_str(), 0, c.name, c.flags, info.data()), c.expected)
            << c.name << " " << c.flags;
        if (c.expected != ResultOk) {
            EXPECT_EQ(info, std::vector<uint8_t>(RecordSize, UntouchedByte)) << c.name;
            continue;
        }
        const MemberRecord record = ReadRecord(info.data());
        EXPECT_EQ(record.Name(), members_[c.member].name);
        EXPECT_EQ(record.position, PositionOf(c.member));
    }
}

TEST_F(HostBin, FailuresLeaveTheOutputsAlone) {
    // A member whose "acp" head declares 0 bytes cannot be decoded, and the
    // whole archive then fails to list.
    const std::string undecodable = dir_.Write(
        "undecodable.bin",
        testing::WriteBinArchive(
            {{"good.txt", Acp(shortText_)},
             {"empty.txt", testing::LzwCodeWriter(0, true).Codes({65, 256}, 9).Finish()}}));
    // 52 bytes: a member reaching one byte beyond the end of the file.
    Bytes damaged(52, 0);
    std::copy_n("ACPXPK01", 8, damaged.begin());
    // Numbers are little-endian and the buffer starts as zeros, so setting the low byte sets the
    // whole field. The member would end at 40 + 13 = 53 in a file of 52 bytes; a size of 12 would
    // just fit.
    damaged[8] = 1;    // one member,
    damaged[12] = 'a'; // named "a",
    damaged[44] = 40;  // at 40,
    damaged[48] = 13;  // of 13 bytes
    const std::string beyond = dir_.Write("beyond.bin", damaged);
    // Recognition does not depend on the members decoding: the first archive is accepted here and
    // fails only when listed, while a member outside the file is refused at once.
    EXPECT_EQ(x.IsSupported(undecodable.c_str(), 0), 1);
    EXPECT_EQ(x.IsSupported(beyond.c_str(), 0), 0);

    struct ListCase {
        const std::string* path;
        int expected;
    };
    for (const ListCase& c :
         {ListCase{&undecodable, ResultUnknownFormat}, ListCase{&beyond, ResultUnknownFormat}}) {
        // Set anew for each case, so a handle written by one call cannot hide or imitate a write
        // by the next.
        HGLOBAL list = UntouchedHandle;
        EXPECT_EQ(x.GetArchiveInfo(c.path->c_str(), 0, 0, &list), c.expected) << *c.path;
        EXPECT_EQ(list, UntouchedHandle);
    }

    struct GetCase {
        const std::string* path;
        uint32_t position;
        int expected;
    };
    // The first position lies inside member 1's data and the second is the archive's head. In the
    // undecodable archive, 92 = 12 + 40 * 2 is where good.txt starts: it is refused although its
    // own data is sound, because its neighbour cannot be decoded.
    const GetCase cases[] = {
        {&archive_, PositionOf(1) + 1, ResultUnknownFormat}, // no member starts there
        {&archive_, 0, ResultUnknownFormat},
        {&undecodable, 92, ResultUnknownFormat},
        {&beyond, 40, ResultUnknownFormat},
    };
    for (const GetCase& c : cases) {
        HGLOBAL handle = UntouchedHandle;
        // With 0x100 the third argument receives the handle of a memory block; with 0 it would be
        // read as the name of a folder to write into.
        EXPECT_EQ(x.GetFile(c.path->c_str(), LONG(c.position), &handle, 0x100, nullptr, 0),
                  c.expected)
            << *c.path << " at " << c.position;
        EXPECT_EQ(handle, UntouchedHandle);
    }
}

} // namespace
} // namespace quorlend::host
