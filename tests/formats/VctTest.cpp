// VCT archives inside the module: the names built from two fields. The
// probe's layout rules are in ProbeTest.cpp, what a host sees of them in
// VctHostTest.cpp.
#include "formats/Vct.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace quorlend;
using namespace quorlend::testing;

struct NameCase {
    // Doubles as the test's name suffix through the lambda below, so it must be unique and hold
    // only letters, digits or underscores.
    const char* name;
    // A std::string rather than a char pointer, because some cases carry a zero byte inside the
    // field: std::string("AB\0CD", 5) keeps all five characters, where a plain literal would end
    // at "AB".
    std::string nameField;      // 20 bytes
    std::string extensionField; // 4 bytes
    const char* filename;
};

class VctName : public ::testing::TestWithParam<NameCase> {};

TEST_P(VctName, IsBuiltFromBothFields) {
    const NameCase& c = GetParam();
    ByteWriter record;
    // The two fields come first, at offsets 0 and 20, and two zero words bring the record to 20 +
    // 4 + 4 + 4 = 32 bytes.
    record.Field(c.nameField, 20).Field(c.extensionField, 4).Le32(0).Le32(0);
    char filename[200];
    // With no zero left in the buffer, the comparison below can match only if BuildVctName writes
    // the terminator itself, even for the empty name expected of " X" with "____".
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
