// BIN archives as a host sees them, natively and through the loaded module:
// the listing's sizes by member form and DIFF content, names as stored,
// lookups, members decoded byte for byte, DIFF members delivered as 24- and
// 32-bit BMP files over pure green (under Wine also read back by the
// system's image loader), and output variables left alone on every failure.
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
Bytes Acp(const Bytes& data) {
    LzwEncodeOptions options;
    options.acpForm = true;
    return LzwEncode(data, options);
}
Bytes Plain(const Bytes& data) {
    return LzwEncode(data);
}

uint32_t BmpSize(const DiffImage& image) {
    const uint32_t stride = image.bitCount == 32 ? 4 * image.width : (3 * image.width + 3) & ~3u;
    return stride * image.height + 54;
}

// A DIFF header and one operation, so the member decodes to 33 bytes.
Bytes DiffOf(uint32_t width, uint32_t height, uint16_t bitCount) {
    ByteWriter out;
    out.Text("DIFF").Le32(width).Le32(height).Le16(bitCount).Fill(18, 0).U8(0).U8(1);
    return out.bytes();
}

ByteWriter Signed(uint32_t count) {
    ByteWriter out;
    out.Text("ACPXPK01").Le32(count);
    return out;
}

// Archives made for the one case.
class BinHost : public HostTest {};

struct ListedMember {
    const char* name;
    Bytes stored;
    uint32_t filesize;
};

TEST_F(BinHost, ListsTheSizeRuleAndTheNames) {
    Bytes data256(256);
    for (size_t i = 0; i < data256.size(); ++i)
        data256[i] = uint8_t(i * 7);
    const Bytes text = Text("plain form members are listed with the size they declare, too");
    const Bytes diffHead = DiffOf(10, 20, 32);
    const std::string name32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    std::vector<ListedMember> members = {
        {"acp256.dat", Acp(data256), 256},
        {"plain.txt", LzwEncode(text), uint32_t(text.size())},
        // DIFF sizes override what the head declares.
        {"diff24.bmp", Acp(DiffOf(10, 20, 24)), 32 * 20 + 54},
        {"diff32.bmp", LzwEncode(DiffOf(10, 20, 32)), 40 * 20 + 54},
        {"diff15.bmp", Acp(DiffOf(10, 20, 15)), 54},
        // No BMP file holds rows past 32 bits: delivered, and so listed, as
        // the decoded bytes.
        {"huge.bmp", Acp(DiffOf(65536, 65537, 32)), uint32_t(DiffOf(65536, 65537, 32).size())},
        // 13 decoded bytes cannot hold a DIFF header: not a DIFF image.
        {"short.bmp", Acp(Bytes(diffHead.begin(), diffHead.begin() + 13)), 13},
        // Up to 32 decoded bytes are delivered unconverted, so they are listed
        // with the size they declare even behind a whole DIFF header.
        {"head14.bmp", Acp(Bytes(diffHead.begin(), diffHead.begin() + 14)), 14},
        {"head32.bmp", LzwEncode(Bytes(diffHead.begin(), diffHead.begin() + 32)), 32},
        {"Same Name ", LzwEncode(Text("a")), 1},
        {"Same Name ", LzwEncode(Text("b")), 1},
        {"", LzwEncode(Text("c")), 1},
    };
    std::vector<BinMember> written;
    for (const ListedMember& m : members)
        written.push_back({m.name, m.stored});
    written.push_back({name32 + "tail", LzwEncode(Text("z"))}); // no zero byte in the field
    std::string path = dir_.Write("list.bin", LayOutBinArchive(written));

    const std::vector<HostRecord> records = ListRecords(host_, path);
    ASSERT_EQ(records.size(), written.size());
    uint32_t offset = uint32_t(12 + 40 * written.size());
    for (size_t k = 0; k < members.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(IsMemberRecord(records[k], offset, uint32_t(members[k].stored.size()),
                                   members[k].filesize, members[k].name));
        offset += uint32_t(members[k].stored.size());
    }
    EXPECT_EQ(records.back().Name(), name32) << "cut at 32 characters";
}

TEST_F(BinHost, LoadFailuresOfTheIndex) {
    struct Case {
        const char* name;
        Bytes file;
        int expected;
    };
    const Case cases[] = {
        // Declared decoded size 0: the member's decoding gives nothing.
        {"zero.bin",
         WriteBinArchive({{"z", LzwCodeWriter(0, false).Code('a', 9).Finish()},
                          {"next", LzwEncode(Text("bytes behind the member"))}}),
         ResultUnknownFormat},
        // An empty member at the end of the file: its head cannot be read.
        {"empty.bin", Signed(1).Field("a", 32).Le32(52).Le32(0).bytes(), ResultReadError},
        // A member starting 5 bytes before the end.
        {"near.bin", Signed(1).Field("a", 32).Le32(52).Le32(5).Bytes({5, 0, 0, 0, 'a'}).bytes(),
         ResultReadError},
    };
    for (const Case& c : cases) {
        const HostListing listing = host_.List(dir_.Write(c.name, c.file));
        EXPECT_EQ(listing.result, c.expected) << c.name;
        EXPECT_TRUE(listing.handleUntouched) << c.name;
    }
}

// A member that declares 2,147,483,647 bytes from 6 stored bytes is listed
// as empty and refused; the run of 45,150 bytes from 300 codes beside it is
// listed and delivered whole.
TEST_F(BinHost, MemberClaimingMoreThanItsCodesCanProduceIsListedEmptyAndRefused) {
    const std::string path = dir_.Write("claims.bin", OverclaimingBinArchive());
    const std::vector<HostRecord> records = ListRecords(host_, path);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(IsMemberRecord(records[0], 12 + 2 * 40, 6, 0, "HUGE.DAT"));
    EXPECT_EQ(records[1].filesize, 45150u);
    ExpectListedButRefused(host_, path, records[0], ResultUnknownFormat);
    EXPECT_EQ(ExtractBytes(host_, path, records[1].position), Bytes(45150, 'r'));
}

TEST_F(BinHost, ExtractsTextProgramBytesAndDiffImages) {
    // Text that compresses well, and program-like bytes that do not.
    const std::vector<Bytes> samples = {EnglishLikeText(35000), BinaryLikeBytes(150000)};
    DiffImage image;
    image.width = 37;
    image.height = 11;
    image.bitCount = 24;
    image.pixels.resize(37 * 11 * 3);
    image.present.resize(37 * 11);
    for (size_t i = 0; i < image.present.size(); ++i) {
        image.present[i] = (i / 5) % 3 != 0;
        for (int b = 0; b < 3; ++b)
            image.pixels[i * 3 + b] = uint8_t(i * 3 + b);
    }
    const Bytes diff = EncodeDiff(image);
    const Bytes plainText = samples.front();

    std::vector<BinMember> members;
    for (size_t i = 0; i < samples.size(); ++i)
        members.push_back({"sample" + std::to_string(i), Acp(samples[i])});
    members.push_back({"picture.bmp", Acp(diff)});
    members.push_back({"plain.txt", LzwEncode(plainText)});
    std::string path = dir_.Write("x.bin", WriteBinArchive(members));

    const std::vector<HostRecord> records = ListRecords(host_, path);
    ASSERT_EQ(records.size(), members.size());
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(ExtractBytes(host_, path, records[i].position), samples[i]);
    const HostRecord& picture = records[samples.size()];
    EXPECT_EQ(picture.filesize, 112u * 11 + 54);
    const Bytes bmp = ExtractBytes(host_, path, picture.position);
    ASSERT_EQ(bmp.size(), picture.filesize);
    ExpectBmpOfDiff(bmp, image);

    // The plain form is listed with the size it declares and comes out whole,
    // although it compresses to fewer stored bytes.
    const HostRecord& plain = records.back();
    ASSERT_LT(plain.compsize, plainText.size());
    EXPECT_EQ(plain.filesize, plainText.size());
    EXPECT_EQ(ExtractBytes(host_, path, plain.position), plainText);

    const HostMember nowhere = host_.Extract(path, 3);
    EXPECT_EQ(nowhere.result, ResultUnknownFormat) << "no such position";
    EXPECT_TRUE(nowhere.handleUntouched);
}

// A 32-bit DIFF image with every pixel present takes more bytes than its
// BMP file (two operation bytes per row and the 32-byte header against the
// BMP's 54): all of it is decoded, so the last rows are not lost.
TEST_F(BinHost, DiffDataLargerThanItsBmpFileIsDecodedWhole) {
    DiffImage image;
    image.width = 16;
    image.height = 16;
    image.bitCount = 32;
    image.pixels.resize(16 * 16 * 4);
    image.present.assign(16 * 16, true);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = uint8_t(i * 13 + 1);
    const Bytes diff = EncodeDiff(image);
    const uint32_t bmpSize = 16 * 16 * 4 + 54;
    ASSERT_GT(diff.size(), bmpSize);
    for (bool acp : {false, true}) {
        SCOPED_TRACE(acp ? "acp form" : "plain form");
        LzwEncodeOptions options;
        options.acpForm = acp;
        std::string path = dir_.Write(acp ? "full-acp.bin" : "full.bin",
                                      WriteBinArchive({{"FULL.BMP", LzwEncode(diff, options)}}));
        const std::vector<HostRecord> records = ListRecords(host_, path);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].filesize, bmpSize);
        const Bytes bmp = ExtractBytes(host_, path, records[0].position);
        ASSERT_EQ(bmp.size(), bmpSize);
        ExpectBmpOfDiff(bmp, image);
    }
}

// One archive of every member form: long text in the "acp" form (the
// dictionary fills and starts again), noise stored larger than it is, text
// that compresses, and three DIFF images.
class BinHostArchive : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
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
            {"sprite24.bmp", Acp(EncodeDiff(sprite24_))},
            {"sprite32.bmp", Plain(EncodeDiff(sprite32_))},
            {"unended.bmp", Acp(EncodeDiff(unended_, false))},
        };
        archive_ = dir_.Write("mixed.bin", WriteBinArchive(members_));
    }

    uint32_t PositionOf(size_t k) const {
        uint32_t position = uint32_t(12 + 40 * members_.size());
        for (size_t i = 0; i < k; ++i)
            position += uint32_t(members_[i].stored.size());
        return position;
    }

    Bytes text_, noise_, shortText_;
    DiffImage sprite24_, sprite32_, unended_;
    std::vector<BinMember> members_;
    std::string archive_;
};

TEST_F(BinHostArchive, ListingGivesDeclaredOrBmpSizesAndNamesAsStored) {
    EXPECT_EQ(host_.IsSupported(archive_), 1);
    ASSERT_LT(members_[2].stored.size(), shortText_.size()) << "the text must compress";
    ASSERT_GT(members_[1].stored.size(), noise_.size()) << "the noise must not";
    const uint32_t sizes[] = {
        uint32_t(text_.size()),  // "acp" form: the declared size
        uint32_t(noise_.size()), // plain form: the declared size too
        uint32_t(shortText_.size()),
        BmpSize(sprite24_), // DIFF images: their BMP files
        BmpSize(sprite32_),          BmpSize(unended_),
    };
    const std::vector<HostRecord> records = ListRecords(host_, archive_);
    ASSERT_EQ(records.size(), members_.size());
    for (size_t k = 0; k < records.size(); ++k)
        EXPECT_TRUE(IsMemberRecord(records[k], PositionOf(k), uint32_t(members_[k].stored.size()),
                                   sizes[k], members_[k].name));
}

TEST_F(BinHostArchive, MembersDecodeToAllTheirBytes) {
    // Both forms come out whole: noise (stored larger than it is) and text
    // that compresses to fewer stored bytes than it has.
    const std::pair<size_t, const Bytes*> cases[] = {{0, &text_}, {1, &noise_}, {2, &shortText_}};
    for (const auto& [member, data] : cases) {
        SCOPED_TRACE(members_[member].name);
        const HostMember got = host_.Extract(archive_, PositionOf(member));
        ASSERT_EQ(got.result, ResultOk);
        EXPECT_EQ(got.lockCount, 0u);
        EXPECT_EQ(got.blockSize, data->size());
        EXPECT_TRUE(got.bytes == *data) << "decoded bytes differ from the source";
    }
}

TEST_F(BinHostArchive, DiffMembersBecomeBmpFilesOverPureGreen) {
    struct Case {
        size_t member;
        const DiffImage* image;
        const char* name;
    };
    for (const Case& c : {Case{3, &sprite24_, "bin-sprite24"}, Case{4, &sprite32_, "bin-sprite32"},
                          Case{5, &unended_, "bin-unended"}}) {
        SCOPED_TRACE(c.name);
        const HostMember got = host_.Extract(archive_, PositionOf(c.member));
        ASSERT_EQ(got.result, ResultOk);
        EXPECT_EQ(got.blockSize, BmpSize(*c.image));
        ExpectBmpOfDiff(got.bytes, *c.image);
#if defined(QUORLEND_HOST_MODULE)
        host::ExpectSystemReaderShows(dir_, c.name, got.bytes, ShownOverGreen(*c.image));
#endif
    }
}

TEST_F(BinHostArchive, LookupsMatchNamesExactlyOrIgnoringCaseWithFlag0x80) {
    struct Case {
        const char* name;
        uint32_t flags;
        int expected;
        size_t member; // with ResultOk
    };
    const Case cases[] = {
        {"Read Me.Txt", 0, ResultOk, 2},
        {"READ ME.TXT", 0x80, ResultOk, 2},
        {"SPRITE32.BMP", 0x80, ResultOk, 4},
        {"READ ME.TXT", 0, ResultUnknownFormat, 0},
        {"ReadMe.Txt", 0x80, ResultUnknownFormat, 0}, // the space is part of the name
        {"text.txt", 1, ResultNotImplemented, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.flags));
        const HostLookup lookup = host_.Lookup(archive_, c.name, c.flags);
        ASSERT_EQ(lookup.result, c.expected);
        if (c.expected != ResultOk) {
            EXPECT_TRUE(lookup.recordUntouched);
            continue;
        }
        EXPECT_EQ(lookup.record.Name(), members_[c.member].name);
        EXPECT_EQ(lookup.record.position, PositionOf(c.member));
    }
}

TEST_F(BinHostArchive, FailuresLeaveTheOutputsAlone) {
    // A member whose "acp" head declares 0 bytes cannot be decoded, and the
    // whole archive then fails to list.
    const std::string undecodable = dir_.Write(
        "undecodable.bin",
        WriteBinArchive({{"good.txt", Acp(shortText_)},
                         {"empty.txt", LzwCodeWriter(0, true).Codes({65, 256}, 9).Finish()}}));
    // 52 bytes: a member reaching one byte beyond the end of the file.
    Bytes damaged(52, 0);
    std::copy_n("ACPXPK01", 8, damaged.begin());
    damaged[8] = 1;    // one member,
    damaged[12] = 'a'; // named "a",
    damaged[44] = 40;  // at 40,
    damaged[48] = 13;  // of 13 bytes
    const std::string beyond = dir_.Write("beyond.bin", damaged);
    EXPECT_EQ(host_.IsSupported(undecodable), 1);
    EXPECT_EQ(host_.IsSupported(beyond), 0);

    for (const std::string* path : {&undecodable, &beyond}) {
        const HostListing listing = host_.List(*path);
        EXPECT_EQ(listing.result, ResultUnknownFormat) << *path;
        EXPECT_TRUE(listing.handleUntouched);
    }

    struct GetCase {
        const std::string* path;
        uint32_t position;
        int expected;
    };
    const GetCase cases[] = {
        {&archive_, PositionOf(1) + 1, ResultUnknownFormat}, // no member starts there
        {&archive_, 0, ResultUnknownFormat},
        {&undecodable, 92, ResultUnknownFormat},
        {&beyond, 40, ResultUnknownFormat},
    };
    for (const GetCase& c : cases) {
        const HostMember got = host_.Extract(*c.path, c.position);
        EXPECT_EQ(got.result, c.expected) << *c.path << " at " << c.position;
        EXPECT_TRUE(got.handleUntouched);
    }
}

} // namespace
} // namespace quorlend::testing
