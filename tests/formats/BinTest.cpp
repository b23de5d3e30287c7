// BIN archives: the probe's layout rules, the listing's size rule and names,
// the peek against the listing it replaces, and extraction through GetFile.
#include "formats/Bin.h"
#include "common/BmpFile.h"
#include "common/ByteOrder.h"
#include "payload/LzwDecoder.h"
#include "plugin/ModuleEntry.h"
#include "plugin/Settings.h"
#include "tests/formats/ExportCalls.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/DiffEncoder.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/SampleData.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

namespace {

using namespace quorlend;
using namespace quorlend::testing;

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Acp(const Bytes& data) {
    LzwEncodeOptions options;
    options.acpForm = true;
    return LzwEncode(data, options);
}

// A DIFF header and one operation, so the member decodes to 33 bytes.
Bytes DiffOf(uint32_t width, uint32_t height, uint16_t bitCount) {
    ByteWriter out;
    out.Text("DIFF").Le32(width).Le32(height).Le16(bitCount).Fill(18, 0).U8(0).U8(1);
    return out.bytes();
}

struct ProbeCase {
    const char* name;
    Bytes file;
    Result result;
    uint32_t count; // with ResultOk
};

void PrintTo(const ProbeCase& c, std::ostream* os) {
    *os << c.name;
}

ByteWriter Signed(uint32_t count) {
    ByteWriter out;
    out.Text("ACPXPK01").Le32(count);
    return out;
}

std::vector<ProbeCase> ProbeCases() {
    std::vector<ProbeCase> cases;
    cases.push_back({"ShorterThanTheSignature", Text("ACPXPK0"), ResultReadError, 0});
    cases.push_back({"NoRoomForTheCount", Text("ACPXPK01\x01"), ResultReadError, 0});
    cases.push_back({"LowerCaseSignature",
                     ByteWriter().Text("acpxpk01").Le32(1).Fill(40, 0).bytes(), ResultUnknownFormat,
                     0});
    cases.push_back({"CountZero", Signed(0).Fill(80, 0).bytes(), ResultUnknownFormat, 0});
    cases.push_back({"DirectoryPastTheEnd", Signed(2).Field("a", 32).Le32(0).Le32(4).bytes(),
                     ResultReadError, 0});
    // 52 bytes in all.
    cases.push_back({"MemberPastTheEnd", Signed(1).Field("a", 32).Le32(40).Le32(13).bytes(),
                     ResultUnknownFormat, 0});
    cases.push_back(
        {"MemberEndingAtTheEnd", Signed(1).Field("a", 32).Le32(40).Le32(12).bytes(), ResultOk, 1});
    cases.push_back({"SumWrapsAround", Signed(1).Field("a", 32).Le32(0xFFFFFFF0).Le32(0x20).bytes(),
                     ResultUnknownFormat, 0});
    cases.push_back(
        {"EmptyMemberAtTheEnd", Signed(1).Field("a", 32).Le32(52).Le32(0).bytes(), ResultOk, 1});
    cases.push_back(
        {"WriterOutput",
         WriteBinArchive({{"one", LzwEncode(Text("x"))}, {"two", LzwEncode(Text("yy"))}}), ResultOk,
         2});
    return cases;
}

class BinProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(BinProbe, FollowsTheLayoutRules) {
    const ProbeCase& c = GetParam();
    TempDir dir;
    std::string path = dir.Write("a.bin", c.file);
    uint32_t count = 12345;
    EXPECT_EQ(ProbeBin(path.c_str(), &count), c.result);
    EXPECT_EQ(count, c.result == ResultOk ? c.count : 12345u);
    EXPECT_EQ(ProbeBin(path.c_str(), nullptr), c.result);
}

INSTANTIATE_TEST_SUITE_P(Files, BinProbe, ::testing::ValuesIn(ProbeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BinProbe, MissingFileIsAReadError) {
    EXPECT_EQ(ProbeBin("/nonexistent/quorlend.bin", nullptr), ResultReadError);
}

class BinArchive : public ::testing::Test {
protected:
    ModuleSession session_;
    TempDir dir_;
};

struct ListedMember {
    const char* name;
    Bytes stored;
    uint32_t filesize;
};

TEST_F(BinArchive, ListsTheSizeRuleAndTheNames) {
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
        // A wrapped BMP size is listed wrapped.
        {"huge.bmp", Acp(DiffOf(65536, 65537, 32)), 262144u * 65537u + 54},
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
    std::string path = dir_.Write("list.bin", WriteBinArchive(written));

    Listing listing = ListThroughExports(path);
    ASSERT_EQ(listing.result, ResultOk);
    ASSERT_EQ(listing.records.size(), written.size());
    uint32_t offset = uint32_t(12 + 40 * written.size());
    for (size_t k = 0; k < members.size(); ++k) {
        SCOPED_TRACE(k);
        const FileInfo& got = listing.records[k];
        EXPECT_EQ(got.filesize, members[k].filesize);
        EXPECT_TRUE(SameRecord(got, ExpectedRecord(offset, uint32_t(members[k].stored.size()),
                                                   members[k].filesize, members[k].name)));
        offset += uint32_t(members[k].stored.size());
    }
    EXPECT_STREQ(listing.records.back().filename, name32.c_str()) << "cut at 32 characters";
}

TEST_F(BinArchive, LoadFailuresOfTheIndex) {
    // Declared decoded size 0: the member's decoding gives nothing.
    std::string zero = dir_.Write(
        "zero.bin", WriteBinArchive({{"z", LzwCodeWriter(0, false).Code('a', 9).Finish()},
                                     {"next", LzwEncode(Text("bytes behind the member"))}}));
    EXPECT_EQ(ListThroughExports(zero).result, ResultUnknownFormat);
    // An empty member at the end of the file: its head cannot be read.
    std::string empty = dir_.Write("empty.bin", Signed(1).Field("a", 32).Le32(52).Le32(0).bytes());
    EXPECT_EQ(ListThroughExports(empty).result, ResultReadError);
    // A member starting 5 bytes before the end.
    std::string near = dir_.Write(
        "near.bin", Signed(1).Field("a", 32).Le32(52).Le32(5).Bytes({5, 0, 0, 0, 'a'}).bytes());
    EXPECT_EQ(ListThroughExports(near).result, ResultReadError);
}

// The listing as it is built with DecodeMember at a cap of 32, which reads
// every member whole and sets up the full work areas; DIFF sizes only for
// members that declare more than 32 bytes, the least that is converted.
Result ReferenceIndexBin(const ArchiveFile& file, uint32_t count, ArchiveEntry* entries) {
    for (uint32_t k = 0; k < count; ++k) {
        uint8_t record[40], head[8];
        if (file.ReadAt(12 + 40 * k, record, 40) != ResultOk)
            return ResultReadError;
        uint32_t offset = LoadLe32(record + 32), size = LoadLe32(record + 36);
        if (file.ReadAt(offset, head, 8) != ResultOk)
            return ResultReadError;
        uint32_t filesize = LoadLe32(head); // the size either form declares
        if (std::memcmp(head, "acp", 4) == 0)
            filesize = LoadBe32(head + 4);
        platform::MemoryHandle handle = nullptr;
        Result result =
            DecodeMember(file, offset, size, &handle, 32, DecodingContext{DefaultBackgroundColor});
        if (result != ResultOk)
            return result;
        uint32_t decoded = platform::MovableSize(handle);
        auto* bytes = static_cast<const uint8_t*>(platform::LockMovable(handle));
        if (filesize > 32 && decoded >= 14 && std::memcmp(bytes, "DIFF", 4) == 0)
            filesize =
                BmpRowStride(LoadLe32(bytes + 4), LoadLe16(bytes + 12)) * LoadLe32(bytes + 8) + 54;
        platform::UnlockMovable(handle);
        platform::FreeMovable(handle);
        entries[k].kind = ArchiveKind::Bin;
        entries[k].info = MakeMemberRecord(offset, size, filesize);
        size_t length = strnlen(reinterpret_cast<const char*>(record), 32);
        std::memcpy(entries[k].info.filename, record, length);
    }
    return ResultOk;
}

TEST(BinPeek, ListingEqualsTheOneBuiltWithDecodeMember) {
    std::mt19937 random(77);
    TempDir dir;
    for (int round = 0; round < 40; ++round) {
        std::vector<BinMember> members;
        for (int k = 0; k < 12; ++k) {
            Bytes data(random() % 3000);
            for (uint8_t& b : data)
                b = uint8_t("DIFabc "[random() % 7]);
            if (k % 4 == 0) {
                Bytes diff = DiffOf(random() % 500, random() % 500, uint16_t(8 * (random() % 5)));
                data.insert(data.begin(), diff.begin(), diff.end());
            }
            LzwEncodeOptions options;
            options.acpForm = random() % 2;
            options.maxCode = 259 + random() % 2000;
            if (random() % 5 == 0)
                options.declaredSize = random() % 40;
            Bytes stored = LzwEncode(data, options);
            if (random() % 6 == 0) // a stream cut short
                stored.resize(stored.size() / 2 + 1);
            members.push_back({"m" + std::to_string(k), stored});
        }
        std::string path = dir.Write("peek.bin", WriteBinArchive(members));
        uint32_t count = 0;
        ASSERT_EQ(ProbeBin(path.c_str(), &count), ResultOk);
        ArchiveFile file;
        ASSERT_EQ(file.Open(path.c_str()), ResultOk);
        uint32_t size = 0;
        ASSERT_EQ(file.Size(size), ResultOk);
        std::vector<ArchiveEntry> fast(count), reference(count);
        std::memset(fast.data(), 0, count * sizeof(ArchiveEntry));
        std::memset(reference.data(), 0, count * sizeof(ArchiveEntry));
        Result a = IndexBin(file, size, count, fast.data());
        Result b = ReferenceIndexBin(file, count, reference.data());
        SCOPED_TRACE(round);
        ASSERT_EQ(a, b);
        if (a == ResultOk) {
            EXPECT_EQ(std::memcmp(fast.data(), reference.data(), count * sizeof(ArchiveEntry)), 0);
        }
    }
}

// The peek reads only the stored bytes it decodes, so a member whose tail
// is gone from the file after the probe is still listed; extraction then
// reports the short read.
TEST(BinPeek, FileShrunkAfterTheProbe) {
    Bytes data = Text(std::string(20000, 'q') + "tail");
    for (size_t i = 0; i < data.size(); i += 3)
        data[i] = uint8_t('a' + i % 26);
    Bytes stored = LzwEncode(data);
    TempDir dir;
    std::string path = dir.Write("shrink.bin", WriteBinArchive({{"big", stored}}));
    uint32_t count = 0;
    ASSERT_EQ(ProbeBin(path.c_str(), &count), ResultOk);
    std::filesystem::resize_file(path, 52 + stored.size() / 2);

    ArchiveFile file;
    ASSERT_EQ(file.Open(path.c_str()), ResultOk);
    ArchiveEntry fast{}, reference{};
    EXPECT_EQ(IndexBin(file, 0, 1, &fast), ResultOk);
    EXPECT_EQ(fast.info.filesize, data.size());
    EXPECT_EQ(ReferenceIndexBin(file, 1, &reference), ResultReadError);
    platform::MemoryHandle handle = nullptr;
    EXPECT_EQ(DecodeMember(file, 52, uint32_t(stored.size()), &handle, uint32_t(data.size()),
                           DecodingContext{DefaultBackgroundColor}),
              ResultReadError);
}

TEST_F(BinArchive, ExtractsTextProgramBytesAndDiffImages) {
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

    Listing listing = ListThroughExports(path);
    ASSERT_EQ(listing.result, ResultOk);
    for (size_t i = 0; i < samples.size(); ++i) {
        Extracted got = ExtractThroughExports(path, listing.records[i].position);
        ASSERT_EQ(got.result, ResultOk);
        EXPECT_EQ(got.bytes, samples[i]);
    }
    const FileInfo& picture = listing.records[samples.size()];
    EXPECT_EQ(picture.filesize, 112u * 11 + 54);
    Extracted bmp = ExtractThroughExports(path, picture.position);
    ASSERT_EQ(bmp.result, ResultOk);
    ASSERT_EQ(bmp.bytes->size(), picture.filesize);
    EXPECT_EQ(Bytes(bmp.bytes->begin() + 54, bmp.bytes->end()),
              ExpectedBmpPixels(image, DefaultBackgroundColor));

    // The plain form is listed with the size it declares and comes out whole,
    // although it compresses to fewer stored bytes.
    const FileInfo& plain = listing.records.back();
    ASSERT_LT(plain.compsize, plainText.size());
    EXPECT_EQ(plain.filesize, plainText.size());
    Extracted whole = ExtractThroughExports(path, plain.position);
    ASSERT_EQ(whole.result, ResultOk);
    EXPECT_EQ(whole.bytes, plainText);

    EXPECT_EQ(ExtractThroughExports(path, 3).result, ResultUnknownFormat) << "no such position";
}

// A 32-bit DIFF image with every pixel present takes more bytes than its
// BMP file (two operation bytes per row and the 32-byte header against the
// BMP's 54): all of it is decoded, so the last rows are not lost.
TEST_F(BinArchive, DiffDataLargerThanItsBmpFileIsDecodedWhole) {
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
        LzwEncodeOptions options;
        options.acpForm = acp;
        std::string path = dir_.Write(acp ? "full-acp.bin" : "full.bin",
                                      WriteBinArchive({{"FULL.BMP", LzwEncode(diff, options)}}));
        Listing listing = ListThroughExports(path);
        ASSERT_EQ(listing.result, ResultOk);
        ASSERT_EQ(listing.records.size(), 1u);
        EXPECT_EQ(listing.records[0].filesize, bmpSize);
        Extracted bmp = ExtractThroughExports(path, listing.records[0].position);
        ASSERT_EQ(bmp.result, ResultOk);
        ASSERT_EQ(bmp.bytes->size(), bmpSize);
        EXPECT_EQ(Bytes(bmp.bytes->begin() + 54, bmp.bytes->end()),
                  ExpectedBmpPixels(image, DefaultBackgroundColor))
            << (acp ? "acp form" : "plain form");
    }
}

} // namespace
