// VCT archives: the probe's layout rules, the names built from two fields,
// the listing's decoded sizes, and extraction through GetFile.
#include "formats/Vct.h"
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

namespace {

using namespace quorlend;
using namespace quorlend::testing;

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

struct ProbeCase {
    const char* name;
    Bytes file;
    Result result;
    uint32_t count;
};

void PrintTo(const ProbeCase& c, std::ostream* os) {
    *os << c.name;
}

// One record: name, extension, offset, size.
ByteWriter& Record(ByteWriter& out, uint32_t offset, uint32_t size) {
    return out.Field("A", 20, ' ').Field("BIN", 4, '_').Le32(offset).Le32(size);
}

std::vector<ProbeCase> ProbeCases() {
    std::vector<ProbeCase> cases;
    cases.push_back({"EmptyFile", {}, ResultReadError, 0});
    // First byte 2: the count is at offsets 7-10.
    cases.push_back(
        {"EndsBeforeTheCount", Bytes{2, 1, 1, 1, 1, 1, 1, 1, 0, 0}, ResultReadError, 0});
    {
        ByteWriter out;
        out.U8(2).Fill(6, 0xAA).Le32(1);
        Record(out, 0, 4);
        cases.push_back({"CountAfterTwoItems", out.bytes(), ResultOk, 1});
    }
    {
        ByteWriter out;
        out.U8(0).Le32(0).Fill(64, 0);
        cases.push_back({"CountZero", out.bytes(), ResultUnknownFormat, 0});
    }
    {
        ByteWriter out;
        out.U8(0).Le32(2);
        Record(out, 0, 4);
        cases.push_back({"DirectoryPastTheEnd", out.bytes(), ResultReadError, 0});
    }
    {
        ByteWriter out;
        out.U8(0).Le32(1);
        Record(out, 37, 0); // 37 bytes in all: offset equal to the size
        cases.push_back({"OffsetAtTheEnd", out.bytes(), ResultUnknownFormat, 0});
    }
    {
        ByteWriter out;
        out.U8(0).Le32(1);
        Record(out, 30, 8);
        cases.push_back({"SizePastTheEnd", out.bytes(), ResultUnknownFormat, 0});
    }
    {
        ByteWriter out;
        out.U8(0).Le32(1);
        Record(out, 33, 4);
        cases.push_back({"LastFourBytes", out.bytes(), ResultOk, 1});
    }
    return cases;
}

class VctProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(VctProbe, FollowsTheLayoutRules) {
    const ProbeCase& c = GetParam();
    TempDir dir;
    std::string path = dir.Write("a.vct", c.file);
    uint32_t count = 12345;
    EXPECT_EQ(ProbeVct(path.c_str(), &count), c.result);
    EXPECT_EQ(count, c.result == ResultOk ? c.count : 12345u);
}

INSTANTIATE_TEST_SUITE_P(Files, VctProbe, ::testing::ValuesIn(ProbeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
    const char* name;
    std::string nameField;      // 20 bytes
    std::string extensionField; // 4 bytes
    const char* filename;
};

class VctName : public ::testing::TestWithParam<NameCase> {};

TEST_P(VctName, IsBuiltFromBothFields) {
    const NameCase& c = GetParam();
    ByteWriter record;
    record.Field(c.nameField, 20).Field(c.extensionField, 4).Le32(0).Le32(0);
    char filename[200];
    std::memset(filename, '#', sizeof filename);
    BuildVctName(filename, record.bytes().data());
    EXPECT_STREQ(filename, c.filename);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, VctName,
    ::testing::Values(NameCase{"SpacesAndUnderscore", "TITLE               ", "BMP_", "TITLE.BMP"},
                      NameCase{"TwentyLetters", "ABCDEFGHIJKLMNOPQRST", "WAV_",
                               "ABCDEFGHIJKLMNOPQRST.WAV"},
                      NameCase{"LeadingSpace", " HIDDEN             ", "BMP_", ".BMP"},
                      NameCase{"LeadingSpaceNoExtension", " X                  ", "____", ""},
                      NameCase{"FourUnderscores", "NAME                ", "____", "NAME"},
                      NameCase{"ExtensionStartsWithZero", "NAME", std::string("\0BMP", 4), "NAME"},
                      NameCase{"FourCharacters", "SOUND               ", "WAVE", "SOUND.WAVE"},
                      NameCase{"ExtensionWithItsStop", "NAME                ", ".BM_", "NAME.BM"},
                      NameCase{"ZeroEndsTheName", std::string("AB\0CD", 5), "TXT_", "AB.TXT"},
                      NameCase{"CaseKept", "MixedCase           ", "bmp_", "MixedCase.bmp"}),
    [](const auto& info) { return std::string(info.param.name); });

class VctArchive : public ::testing::Test {
protected:
    ModuleSession session_;
    TempDir dir_;
};

TEST_F(VctArchive, ListsDecodedSizesAndExtracts) {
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
    Listing listing = ListThroughExports(path);
    ASSERT_EQ(listing.result, ResultOk);
    ASSERT_EQ(listing.records.size(), 3u);
    uint32_t offset = 1 + 9 + 4 + 3 * 32;
    const uint32_t filesizes[] = {uint32_t(text.size()), 54u + 9 * 4 * 4, 3};
    const char* names[] = {"LICENCE.TXT", "PICTURE.BMP", "ACPFORM.DAT"};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(SameRecord(
            listing.records[k],
            ExpectedRecord(offset, uint32_t(members[k].stored.size()), filesizes[k], names[k])));
        offset += uint32_t(members[k].stored.size());
    }

    Extracted licence = ExtractThroughExports(path, listing.records[0].position);
    ASSERT_EQ(licence.result, ResultOk);
    EXPECT_EQ(licence.bytes, text);
    // Listed and delivered as the BMP file.
    Extracted picture = ExtractThroughExports(path, listing.records[1].position);
    ASSERT_EQ(picture.result, ResultOk);
    ASSERT_EQ(picture.bytes->size(), 54u + 9 * 4 * 4);
    EXPECT_EQ(Bytes(picture.bytes->begin() + 54, picture.bytes->end()),
              ExpectedBmpPixels(image, DefaultBackgroundColor));
    Extracted acpMember = ExtractThroughExports(path, listing.records[2].position);
    ASSERT_EQ(acpMember.result, ResultOk);
    EXPECT_EQ(acpMember.bytes, Text("abc"));
}

// The listing gives every member the size its extraction delivers; a member
// that cannot be decoded keeps the size it declares and fails alone.
struct VctListedCase {
    const char* name;
    Bytes stored;
    uint32_t filesize;
    Result extraction;
};

std::vector<VctListedCase> VctListedCases() {
    LzwEncodeOptions acp;
    acp.acpForm = true;
    ByteWriter header;
    header.Text("DIFF").Le32(10).Le32(20).Le16(24).Fill(18, 0);
    const Bytes diffHeader = header.bytes(); // 32 bytes, no operations
    Bytes diff = diffHeader;
    diff.push_back(0);
    diff.push_back(1);
    Bytes cut = LzwEncode(Bytes(5000, 'x'));
    cut.resize(6); // the size and one byte of codes
    return {
        {"Plain", LzwEncode(Text("plain text")), 10, ResultOk},
        {"AcpForm", LzwEncode(Text("acp text"), acp), 8, ResultOk},
        {"Diff", LzwEncode(diff), 32 * 20 + 54, ResultOk},
        {"DiffInAcpForm", LzwEncode(diff, acp), 32 * 20 + 54, ResultOk},
        {"DiffHeaderOf32Bytes", LzwEncode(diffHeader), 32, ResultOk},
        {"StreamRunsOut", cut, 5000, ResultOk},
        {"DeclaresZero", LzwCodeWriter(0, false).Code('a', 9).Finish(), 0, ResultUnknownFormat},
        {"AcpDeclaresZero", LzwCodeWriter(0, true).Code('a', 9).Finish(), 0, ResultUnknownFormat},
        {"CodeOutOfRange", LzwCodeWriter(40, false).Code(300, 9).Finish(), 40, ResultOk},
        {"AcpHeadCutShort", Bytes{'a', 'c', 'p', 0, 0, 0}, 0, ResultUnknownFormat},
    };
}

TEST_F(VctArchive, ListsWhatExtractionDelivers) {
    const std::vector<VctListedCase> cases = VctListedCases();
    std::vector<VctMember> members;
    for (const VctListedCase& c : cases)
        members.push_back({c.name, "", c.stored});
    // A member that is cut short at the end of the file goes last.
    std::string path = dir_.Write("listed.vct", WriteVctArchive(members));
    Listing listing = ListThroughExports(path);
    ASSERT_EQ(listing.result, ResultOk);
    ASSERT_EQ(listing.records.size(), cases.size());
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        EXPECT_EQ(listing.records[k].filesize, cases[k].filesize);
        Extracted member = ExtractThroughExports(path, listing.records[k].position);
        EXPECT_EQ(member.result, cases[k].extraction);
        if (member.result == ResultOk) {
            EXPECT_EQ(member.bytes->size(), cases[k].filesize);
        }
    }
}

// Too short to declare a size, the last member is listed as empty and fails
// alone; the member before it is listed and extracted as usual.
TEST_F(VctArchive, MemberShorterThanFourBytesAtTheEndIsListedEmpty) {
    const Bytes text = LzwEncode(Text("ok"));
    const uint32_t first = 1 + 4 + 2 * 32;
    const uint32_t last = first + uint32_t(text.size());
    ByteWriter out;
    out.U8(0).Le32(2);
    out.Field("A", 20, ' ').Field("TXT", 4, '_').Le32(first).Le32(uint32_t(text.size()));
    out.Field("B", 20, ' ').Field("", 4, '_').Le32(last).Le32(2);
    out.Bytes(text).U8(1).U8(2);
    std::string path = dir_.Write("short.vct", out.bytes());
    EXPECT_EQ(ProbeVct(path.c_str(), nullptr), ResultOk);
    Listing listing = ListThroughExports(path);
    ASSERT_EQ(listing.result, ResultOk);
    ASSERT_EQ(listing.records.size(), 2u);
    EXPECT_EQ(listing.records[0].filesize, 2u);
    EXPECT_EQ(listing.records[1].filesize, 0u);
    EXPECT_EQ(ExtractThroughExports(path, first).bytes, Text("ok"));
    EXPECT_EQ(ExtractThroughExports(path, last).result, ResultUnknownFormat);
}

} // namespace
