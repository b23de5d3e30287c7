// VCT archives as a host sees them, natively and through the loaded module:
// names built from the two fixed fields, sizes as extraction delivers them,
// lookups, members decoded byte for byte, DIFF members delivered as BMP
// files over pure green (under Wine also read back by the system's image
// loader), and output variables left alone on every failure.
#include "tests/support/ArchiveWriters.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/DiffEncoder.h"
#include "tests/support/Host.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/OverclaimingMembers.h"
#include "tests/support/PayloadFixtures.h"
#include "tests/support/SampleData.h"
#if defined(QUORLEND_HOST_MODULE)
#include "tests/win32/SystemImageReader.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorlend::testing {
namespace {

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

uint32_t BmpSize(const DiffImage& image) {
    const uint32_t stride = image.bitCount == 32 ? 4 * image.width : (3 * image.width + 3) & ~3u;
    return stride * image.height + 54;
}

// Archives made for the one case.
class VctHost : public HostTest {};

TEST_F(VctHost, ListsDecodedSizesAndExtracts) {
    const Bytes text = EnglishLikeText(35000);
    DiffImage image;
    image.width = 9;
    image.height = 4;
    image.bitCount = 32;
    image.pixels.assign(9 * 4 * 4, 0x31);
    image.present.assign(36, false);
    for (size_t i = 0; i < 36; i += 4)
        image.present[i] = true;
    const Bytes diff = EncodeDiff(image);
    LzwEncodeOptions acp;
    acp.acpForm = true;

    std::vector<VctMember> members = {
        {"LICENCE", "TXT", LzwEncode(text)},
        {"PICTURE", "BMP", LzwEncode(diff)},
        {"ACPFORM", "DAT", LzwEncode(Text("abc"), acp)},
    };
    std::string path = dir_.Write("a.vct", WriteVctArchive(members, 3));
    const std::vector<HostRecord> records = ListRecords(host_, path);
    ASSERT_EQ(records.size(), 3u);
    uint32_t offset = 1 + 9 + 4 + 3 * 32;
    const uint32_t filesizes[] = {uint32_t(text.size()), 54u + 9 * 4 * 4, 3};
    const char* names[] = {"LICENCE.TXT", "PICTURE.BMP", "ACPFORM.DAT"};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_TRUE(IsMemberRecord(records[k], offset, uint32_t(members[k].stored.size()),
                                   filesizes[k], names[k]));
        offset += uint32_t(members[k].stored.size());
    }

    EXPECT_EQ(ExtractBytes(host_, path, records[0].position), text);
    // Listed and delivered as the BMP file.
    const Bytes picture = ExtractBytes(host_, path, records[1].position);
    ASSERT_EQ(picture.size(), 54u + 9 * 4 * 4);
    ExpectBmpOfDiff(picture, image);
    EXPECT_EQ(ExtractBytes(host_, path, records[2].position), Text("abc"));
}

// The listing gives every member the size its extraction delivers; a member
// that decodes to nothing (it declares nothing, or more than its codes can
// produce) is listed as empty and fails alone.
struct VctListedCase {
    const char* name;
    Bytes stored;
    uint32_t filesize;
    int extraction;
};

std::vector<VctListedCase> VctListedCases() {
    LzwEncodeOptions acp;
    acp.acpForm = true;
    // A DIFF header of 10 x 20 at 24 bits (32 bytes, no operations), and the
    // same with one operation.
    Bytes diffHeader(32, 0);
    std::copy_n("DIFF\x0a\0\0\0\x14\0\0\0\x18", 13, diffHeader.begin());
    Bytes diff = diffHeader;
    diff.resize(34, 1);
    diff[32] = 0;
    Bytes cut = LzwEncode(Bytes(5000, 'x'));
    cut.resize(6); // the size and two bytes of codes: one code, at most 1 byte
    const Bytes prose = EnglishLikeText(300);
    Bytes halfProse = LzwEncode(prose);
    halfProse.resize(halfProse.size() / 2); // still codes enough for 300 bytes
    return {
        {"Plain", LzwEncode(Text("plain text")), 10, ResultOk},
        {"AcpForm", LzwEncode(Text("acp text"), acp), 8, ResultOk},
        {"Diff", LzwEncode(diff), 32 * 20 + 54, ResultOk},
        {"DiffInAcpForm", LzwEncode(diff, acp), 32 * 20 + 54, ResultOk},
        {"DiffHeaderOf32Bytes", LzwEncode(diffHeader), 32, ResultOk},
        {"StreamRunsOut", halfProse, 300, ResultOk},
        {"ClaimsTooMuch", cut, 0, ResultUnknownFormat},
        {"DeclaresZero", LzwCodeWriter(0, false).Code('a', 9).Finish(), 0, ResultUnknownFormat},
        {"AcpDeclaresZero", LzwCodeWriter(0, true).Code('a', 9).Finish(), 0, ResultUnknownFormat},
        {"CodeOutOfRange", LzwCodeWriter(1, false).Code(300, 9).Finish(), 1, ResultOk},
        {"OneCodeClaims40", LzwCodeWriter(40, false).Code(300, 9).Finish(), 0, ResultUnknownFormat},
        // A plain size of 7365473 spells "acp\0": listed, like extraction reads
        // it, by the big-endian size behind it, not as 7,365,473 bytes.
        {"SizeSpellsAcp", LzwCodeWriter(7365473, false).Code(2, 32).Codes({'h', 'i'}, 9).Finish(),
         2, ResultOk},
        {"AcpHeadCutShort", Bytes{'a', 'c', 'p', 0, 0, 0}, 0, ResultUnknownFormat},
    };
}

TEST_F(VctHost, ListsWhatExtractionDelivers) {
    const std::vector<VctListedCase> cases = VctListedCases();
    std::vector<VctMember> members;
    for (const VctListedCase& c : cases)
        members.push_back({c.name, "", c.stored});
    // A member that is cut short at the end of the file goes last.
    std::string path = dir_.Write("listed.vct", WriteVctArchive(members));
    const std::vector<HostRecord> records = ListRecords(host_, path);
    ASSERT_EQ(records.size(), cases.size());
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        EXPECT_EQ(records[k].filesize, cases[k].filesize);
        const HostMember member = host_.Extract(path, records[k].position);
        EXPECT_EQ(member.result, cases[k].extraction);
        if (member.result == ResultOk) {
            EXPECT_EQ(member.bytes.size(), cases[k].filesize);
            EXPECT_EQ(member.lockCount, 0u);
        } else {
            EXPECT_TRUE(member.handleUntouched);
        }
    }
}

// Too short to declare a size, the last member is listed as empty and fails
// alone; the member before it is listed and extracted as usual.
TEST_F(VctHost, MemberShorterThanFourBytesAtTheEndIsListedEmpty) {
    const Bytes text = LzwEncode(Text("ok"));
    const uint32_t first = 1 + 4 + 2 * 32;
    const uint32_t last = first + uint32_t(text.size());
    ByteWriter out;
    out.U8(0).Le32(2);
    out.Field("A", 20, ' ').Field("TXT", 4, '_').Le32(first).Le32(uint32_t(text.size()));
    out.Field("B", 20, ' ').Field("", 4, '_').Le32(last).Le32(2);
    out.Bytes(text).U8(1).U8(2);
    std::string path = dir_.Write("short.vct", out.bytes());
    EXPECT_EQ(host_.IsSupported(path), 1);
    const std::vector<HostRecord> records = ListRecords(host_, path);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].filesize, 2u);
    EXPECT_EQ(records[1].filesize, 0u);
    EXPECT_EQ(ExtractBytes(host_, path, first), Text("ok"));
    const HostMember cut = host_.Extract(path, last);
    EXPECT_EQ(cut.result, ResultUnknownFormat);
    EXPECT_TRUE(cut.handleUntouched);
}

// The 1,220-byte archive whose member declares 2,147,483,647 bytes from 6
// stored bytes, once delivered as 2 GiB of zeros: listed as empty, refused
// with ResultUnknownFormat, and the note beside it delivered as usual.
TEST_F(VctHost, MemberClaimingMoreThanItsCodesCanProduceIsListedEmptyAndRefused) {
    const Bytes archive = OverclaimingVctArchive();
    ASSERT_EQ(archive.size(), 1220u);
    const std::string path = dir_.Write("claims.vct", archive);
    const std::vector<HostRecord> records = ListRecords(host_, path);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(IsMemberRecord(records[1], 1220 - 6, 6, 0, "HUGE.DAT"));
    ExpectListedButRefused(host_, path, records[1], ResultUnknownFormat);
    EXPECT_EQ(ExtractBytes(host_, path, records[0].position).size(), records[0].filesize);
    EXPECT_GT(records[0].filesize, 200u);
}

// A member of the archive below: its two name fields (the writer pads them
// with spaces and underscores), what it holds, and the name a host sees.
struct Member {
    std::string name;
    std::string extension;
    Bytes content;
    bool acpForm;
    const char* listedName;
};

// One archive of names built every way the two fields allow, two DIFF
// images, text, noise and the "acp" form.
class VctHostArchive : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        title_ = MakeSparseImage(45, 27, 32, 21);
        sprite_ = MakeSparseImage(19, 13, 24, 22); // rows padded to 60 bytes
        text_ = MakeTextLike(90000, 23);
        members_ = {
            {"TITLE", "BMP", EncodeDiff(title_), false, "TITLE.BMP"},
            {"sprite", "bmp", EncodeDiff(sprite_, false), false, "sprite.bmp"},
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
            LzwEncodeOptions options;
            options.acpForm = member.acpForm;
            vct.push_back({member.name, member.extension, LzwEncode(member.content, options)});
            stored_.push_back(vct.back().stored);
        }
        // Three three-byte items come before the count.
        archive_ = dir_.Write("mixed.vct", LayOutVctArchive(vct, 3));
    }

    uint32_t PositionOf(size_t k) const {
        uint32_t position = uint32_t(1 + 9 + 4 + 32 * members_.size());
        for (size_t i = 0; i < k; ++i)
            position += uint32_t(stored_[i].size());
        return position;
    }

    DiffImage title_, sprite_;
    Bytes text_;
    std::vector<Member> members_;
    std::vector<Bytes> stored_;
    std::string archive_;
};

TEST_F(VctHostArchive, ListingBuildsNamesAndGivesTheDeliveredSizes) {
    EXPECT_EQ(host_.IsSupported(archive_), 1);
    const std::vector<HostRecord> records = ListRecords(host_, archive_);
    ASSERT_EQ(records.size(), members_.size());
    for (size_t k = 0; k < records.size(); ++k) {
        // The size extraction delivers: what the head declares in either
        // form, for a DIFF image the size of its BMP file.
        const uint32_t delivered = k == 0   ? BmpSize(title_)
                                   : k == 1 ? BmpSize(sprite_)
                                            : uint32_t(members_[k].content.size());
        EXPECT_TRUE(IsMemberRecord(records[k], PositionOf(k), uint32_t(stored_[k].size()),
                                   delivered, members_[k].listedName));
    }
}

TEST_F(VctHostArchive, MembersDecodeToTheirBytes) {
    for (size_t k = 2; k < members_.size(); ++k) {
        SCOPED_TRACE(members_[k].listedName);
        const HostMember got = host_.Extract(archive_, PositionOf(k));
        ASSERT_EQ(got.result, ResultOk);
        EXPECT_EQ(got.lockCount, 0u);
        EXPECT_EQ(got.blockSize, members_[k].content.size());
        EXPECT_TRUE(got.bytes == members_[k].content) << "decoded bytes differ from the source";
    }
}

TEST_F(VctHostArchive, DiffMembersBecomeBmpFilesOfTheirOwnSize) {
    struct Case {
        size_t member;
        const DiffImage* image;
        const char* name;
    };
    for (const Case& c : {Case{0, &title_, "vct-title32"}, Case{1, &sprite_, "vct-sprite24"}}) {
        SCOPED_TRACE(c.name);
        const HostMember got = host_.Extract(archive_, PositionOf(c.member));
        ASSERT_EQ(got.result, ResultOk);
        EXPECT_NE(got.blockSize, members_[c.member].content.size());
        EXPECT_EQ(got.blockSize, BmpSize(*c.image));
        ExpectBmpOfDiff(got.bytes, *c.image);
#if defined(QUORLEND_HOST_MODULE)
        host::ExpectSystemReaderShows(dir_, c.name, got.bytes, ShownOverGreen(*c.image));
#endif
    }
}

TEST_F(VctHostArchive, LookupsFindTheBuiltNames) {
    struct Case {
        const char* name;
        uint32_t flags;
        int expected;
        size_t member; // with ResultOk
    };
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
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.flags));
        const HostLookup lookup = host_.Lookup(archive_, c.name, c.flags);
        ASSERT_EQ(lookup.result, c.expected);
        if (c.expected != ResultOk) {
            EXPECT_TRUE(lookup.recordUntouched);
            continue;
        }
        EXPECT_EQ(lookup.record.Name(), members_[c.member].listedName);
        EXPECT_EQ(lookup.record.position, PositionOf(c.member));
    }
}

TEST_F(VctHostArchive, FailuresLeaveTheOutputsAlone) {
    // 39 bytes: one member of 2 bytes at 37, which the probe accepts; too
    // short to declare its decoded size, it is listed as empty and cannot be
    // extracted.
    const std::string truncated = dir_.Write("truncated.vct", ByteWriter()
                                                                  .U8(0)
                                                                  .Le32(1)
                                                                  .Field("SHORT", 20, ' ')
                                                                  .Field("BIN", 4, '_')
                                                                  .Le32(37)
                                                                  .Le32(2)
                                                                  .U8(1)
                                                                  .U8(2)
                                                                  .bytes());
    EXPECT_EQ(host_.IsSupported(truncated), 1);
    const std::vector<HostRecord> truncatedRecords = ListRecords(host_, truncated);
    ASSERT_EQ(truncatedRecords.size(), 1u);
    EXPECT_EQ(truncatedRecords[0].filesize, 0u);
    // A member count of 0: no VCT archive at all.
    const std::string none = dir_.Write("none.vct", ByteWriter().U8(0).Le32(0).Fill(40, 0).bytes());
    const HostListing listing = host_.List(none);
    EXPECT_EQ(listing.result, ResultUnknownFormat);
    EXPECT_TRUE(listing.handleUntouched);
    const HostLookup lookup = host_.Lookup(none, "SHORT.BIN");
    EXPECT_EQ(lookup.result, ResultUnknownFormat);
    EXPECT_TRUE(lookup.recordUntouched);

    struct GetCase {
        const std::string* path;
        uint32_t position;
        int expected;
    };
    const GetCase cases[] = {
        {&archive_, PositionOf(2) + 1, ResultUnknownFormat}, // no member starts there
        {&archive_, 0, ResultUnknownFormat},
        {&archive_, PositionOf(2), ResultNotImplemented}, // with flags 0x101 below
        {&truncated, 37, ResultUnknownFormat},
    };
    for (const GetCase& c : cases) {
        const uint32_t flags = c.expected == ResultNotImplemented ? 0x101 : 0x100;
        const HostMember got = host_.Extract(*c.path, c.position, flags);
        EXPECT_EQ(got.result, c.expected) << *c.path << " at " << c.position;
        EXPECT_TRUE(got.handleUntouched);
    }
}

} // namespace
} // namespace quorlend::testing
