// VCT archives inside the module: the probe's layout rules and the names
// built from two fields. What a host sees of them is in VctHostTest.cpp.
#include "formats/Vct.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace quorlend;
using namespace quorlend::testing;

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

} // namespace
