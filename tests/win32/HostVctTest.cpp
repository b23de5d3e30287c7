// A host's view of VCT archives: names built from the two fixed fields, sizes
// as extraction delivers them, members decoded byte for byte, DIFF
// members delivered as BMP files over pure green and read back by the
// system's image loader, and output variables left alone on every failure.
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

using testing::Bytes;
using testing::DiffImage;
using testing::VctMember;

// Extraction turns a DIFF member into a BMP file, so the expected size comes from the image and
// not from the stored bytes. Rows of 32-bit pixels need no padding, while 24-bit rows round up to
// a multiple of four. The sprite has 19 * 3 = 57 bytes a row, padded to 60, so its file takes 60 *
// 13 + 54 = 834 bytes. The 54 bytes are the two BMP headers, 14 and 40.
uint32_t BmpSize(const DiffImage& image) {
    const uint32_t stride = image.bitCount == 32 ? 4 * image.width : (3 * image.width + 3) & ~3u;
    return stride * image.height + 54;
}

// A member of the archive below: its two name fields (the writer pads them
// with spaces and underscores), what it holds, and the name a host sees.
struct Member {
    std::string name;
    std::string extension;
    // What goes into the LZW encoder. For the two DIFF members this is the encoded image, so its
    // length is not the size a host is told.
    Bytes content;
    bool acpForm;
    const char* listedName;
};

// Each test gets its own archive, and the tests address members by their index in members_.
// Members 0 and 1 must stay the DIFF images, since the size and decoding checks single them out by
// number.
class HostVct : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(LoadedModule(), nullptr) << ModulePath();
        title_ = MakeSparseImage(45, 27, 32, 21);
        sprite_ = MakeSparseImage(19, 13, 24, 22); // rows padded to 60 bytes
        text_ = MakeTextLike(90000, 23);
        // Each row pins one naming rule. A name of 20 characters and an extension of 4 fill their
        // fields with no padding left. A space ends the name and an underscore ends the extension,
        // so "TWO WORDS" with "B_MP" is listed as TWO.B. An empty extension, or one that starts
        // with a zero byte, brings no dot, and an extension with its own dot does not get a second
        // one.
        members_ = {
            {"TITLE", "BMP", testing::EncodeDiff(title_), false, "TITLE.BMP"},
            {"sprite", "bmp", testing::EncodeDiff(sprite_, false), false, "sprite.bmp"},
            {"ABCDEFGHIJKLMNOPQRST", "WAVE", MakeNoise(4000, 24), false,
             "ABCDEFGHIJKLMNOPQRST.WAVE"},
            {"notes", "", text_, false, "notes"},
            {"TWO WORDS", "B_MP", MakeTextLike(300, 25), false, "TWO.B"},
            {"", "TXT", MakeTextLike(100, 26), false, ".TXT"},
            {"readme", ".DOC", MakeTextLike(2000, 27), false, "readme.DOC"},
            {"noext", std::string("\0XY", 3), MakeTextLike(50, 28), false, "noext"},
            {"packed", "DAT", MakeTextLike(5000, 29), true, "packed.DAT"},
        };
        std::vector<VctMember> vct;
        for (const Member& member : members_) {
            testing::LzwEncodeOptions options;
            options.acpForm = member.acpForm;
            vct.push_back(
                {member.name, member.extension, testing::LzwEncode(member.content, options)});
            // Kept in archive order, because both the compressed sizes and the positions are
            // worked out from these encoded lengths.
            stored_.push_back(vct.back().stored);
        }
        // Three three-byte items come before the count.
        archive_ = dir_.Write("mixed.vct", testing::WriteVctArchive(vct, 3));
    }

    uint32_t PositionOf(size_t k) const {
        // The data begins behind one leading byte, three items of 3 bytes, the 4-byte count and a
        // 32-byte entry for each member (20 + 4 for the name fields, 4 + 4 for position and size).
        // With nine members that is 1 + 9 + 4 + 288 = 302, the position of member 0. The stored
        // lengths of the members before k are then added.
        uint32_t position = uint32_t(1 + 9 + 4 + 32 * members_.size());
        for (size_t i = 0; i < k; ++i)
            position += uint32_t(stored_[i].size());
        return position;
    }

    const Exports& x = ModuleExports();
    testing::TempDir dir_;
    DiffImage title_, sprite_;
    Bytes text_;
    std::vector<Member> members_;
    std::vector<Bytes> stored_;
    std::string archive_;
};

TEST_F(HostVct, ListingBuildsNamesAndGivesTheDeliveredSizes) {
    EXPECT_EQ(x.IsSupported(archive_.c_str(), 0), 1);
    const std::vector<MemberRecord> records = ListMembers(archive_);
    // Has to be fatal, because the loop uses the record index on members_ and stored_ too.
    ASSERT_EQ(records.size(), members_.size());
    for (size_t k = 0; k < records.size(); ++k) {
        const Member& member = members_[k];
        SCOPED_TRACE(member.listedName);
        EXPECT_EQ(records[k].method, "Quorlend");
        EXPECT_EQ(records[k].position, PositionOf(k));
        EXPECT_EQ(records[k].compsize, stored_[k].size());
        // The size extraction delivers: what the head declares in either
        // form, for a DIFF image the size of its BMP file.
        const uint32_t delivered = k == 0   ? BmpSize(title_)
                                   : k == 1 ? BmpSize(sprite_)
                                            : uint32_t(member.content.size());
        EXPECT_EQ(records[k].filesize, delivered);
        EXPECT_EQ(records[k].timestamp, 0u);
        EXPECT_EQ(records[k].crc, 0u);
        EXPECT_EQ(records[k].path, std::vector<uint8_t>(200, 0));
        EXPECT_EQ(records[k].Name(), member.listedName);
        // The name must be followed by zeros up to the end of the field, so no leftover bytes
        // reach the host.
        const size_t length = records[k].Name().size();
        EXPECT_TRUE(std::all_of(records[k].filename.begin() + std::ptrdiff_t(length),
                                records[k].filename.end(), [](uint8_t b) { return b == 0; }));
    }
}

TEST_F(HostVct, MembersDecodeToTheirBytes) {
    // Starts at 2 because the DIFF members come out as BMP files and not as their encoded content.
    for (size_t k = 2; k < members_.size(); ++k) {
        SCOPED_TRACE(members_[k].listedName);
        const ReceivedBlock block = ExtractMember(archive_, PositionOf(k));
        EXPECT_EQ(block.size, members_[k].content.size());
        // Wrapping the comparison in EXPECT_TRUE makes a mismatch print the message and not the
        // contents of two large buffers.
        EXPECT_TRUE(block.bytes == members_[k].content) << "decoded bytes differ from the source";
    }
}

TEST_F(HostVct, DiffMembersBecomeBmpFilesOfTheirOwnSize) {
    struct Case {
        size_t member;
        const DiffImage* image;
        const char* name;
    };
    for (const Case& c : {Case{0, &title_, "vct-title32"}, Case{1, &sprite_, "vct-sprite24"}}) {
        SCOPED_TRACE(c.name);
        const ReceivedBlock block = ExtractMember(archive_, PositionOf(c.member));
        // Shows that the delivered block is not simply the decoded DIFF data.
        EXPECT_NE(block.size, members_[c.member].content.size());
        EXPECT_EQ(block.size, BmpSize(*c.image));
        ExpectBmpOfDiff(block.bytes, *c.image);
        ExpectSystemReaderShows(dir_, c.name, block.bytes, ShownOverGreen(*c.image));
    }
}

TEST_F(HostVct, LookupsFindTheBuiltNames) {
    struct Case {
        const char* name;
        UINT flags;
        int expected;
        size_t member; // with ResultOk
    };
    // Flag 0x80 makes the comparison ignore case, so "title.bmp" is found with it and refused
    // without it. The last three names are looked up with 0x80 as well, which rules out case as
    // the reason they fail: only the built name counts, without an added dot or the parts cut from
    // the fields.
    const Case cases[] = {
        {"TITLE.BMP", 0, ResultOk, 0},
        {"title.bmp", 0x80, ResultOk, 0},
        {"TWO.B", 0, ResultOk, 4},
        {".txt", 0x80, ResultOk, 5},
        {"notes", 0, ResultOk, 3},
        {"title.bmp", 0, ResultUnknownFormat, 0},
        {"TWO WORDS.B_MP", 0x80, ResultUnknownFormat, 0}, // the fields as stored
        {"notes.", 0x80, ResultUnknownFormat, 0},
        {"readme..DOC", 0x80, ResultUnknownFormat, 0},
    };
    for (const Case& c : cases) {
        // Filled with a known byte beforehand, so a failed lookup can be shown to have written
        // nowhere in the record.
        std::vector<uint8_t> info(RecordSize, UntouchedByte);
        ASSERT_EQ(x.GetFileInfo(archive_.c_str(), 0, c.name, c.flags, info.data()), c.expected)
            << c.name << " " << c.flags;
        if (c.expected != ResultOk) {
            EXPECT_EQ(info, std::vector<uint8_t>(RecordSize, UntouchedByte)) << c.name;
            continue;
        }
        const MemberRecord record = ReadRecord(info.data());
        EXPECT_EQ(record.Name(), members_[c.member].listedName);
        EXPECT_EQ(record.position, PositionOf(c.member));
    }
}

TEST_F(HostVct, FailuresLeaveTheOutputsAlone) {
    // 39 bytes: one member of 2 bytes at 37, which the probe accepts; too
    // short to declare its decoded size, it is listed as empty and cannot be
    // extracted.
    const std::string truncated = dir_.Write("truncated.vct", testing::ByteWriter()
                                                                  .U8(0)
                                                                  .Le32(1)
                                                                  .Field("SHORT", 20, ' ')
                                                                  .Field("BIN", 4, '_')
                                                                  .Le32(37)
                                                                  .Le32(2)
                                                                  .U8(1)
                                                                  .U8(2)
                                                                  .bytes());
    EXPECT_EQ(x.IsSupported(truncated.c_str(), 0), 1);
    const std::vector<MemberRecord> truncatedRecords = ListMembers(truncated);
    ASSERT_EQ(truncatedRecords.size(), 1u);
    // The listing still succeeds for such a member and reports a size of zero, while the
    // extraction from position 37 below fails.
    EXPECT_EQ(truncatedRecords[0].filesize, 0u);
    // A member count of 0: no VCT archive at all.
    const std::string none =
        dir_.Write("none.vct", testing::ByteWriter().U8(0).Le32(0).Fill(40, 0).bytes());
    HGLOBAL list = UntouchedHandle;
    EXPECT_EQ(x.GetArchiveInfo(none.c_str(), 0, 0, &list), ResultUnknownFormat);
    EXPECT_EQ(list, UntouchedHandle);
    std::vector<uint8_t> info(RecordSize, UntouchedByte);
    // The name is one the truncated archive does hold, but here the archive itself is refused,
    // with the same result code as for a name that is not found.
    EXPECT_EQ(x.GetFileInfo(none.c_str(), 0, "SHORT.BIN", 0, info.data()), ResultUnknownFormat);
    EXPECT_EQ(info, std::vector<uint8_t>(RecordSize, UntouchedByte));

    struct GetCase {
        const std::string* path;
        uint32_t position;
        int expected;
    };
    // A position must be the exact start of a member: one byte further on is refused, and so is 0,
    // which lies in the header.
    const GetCase cases[] = {
        {&archive_, PositionOf(2) + 1, ResultUnknownFormat}, // no member starts there
        {&archive_, 0, ResultUnknownFormat},
        {&archive_, PositionOf(2), ResultNotImplemented}, // with flags 0x101 below
        {&truncated, 37, ResultUnknownFormat},
    };
    for (const GetCase& c : cases) {
        // 0x100 asks for the member in a memory handle. Adding bit 0x1 must give
        // ResultNotImplemented even though the position in that case is a valid one.
        const UINT flags = c.expected == ResultNotImplemented ? 0x101 : 0x100;
        HGLOBAL handle = UntouchedHandle;
        EXPECT_EQ(x.GetFile(c.path->c_str(), LONG(c.position), &handle, flags, nullptr, 0),
                  c.expected)
            << *c.path << " at " << c.position;
        EXPECT_EQ(handle, UntouchedHandle);
    }
}

} // namespace
} // namespace quorlend::host
