// The information strings and the buffer rule, natively and through the
// loaded module.
#include "tests/support/Host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace quorlend::testing {
namespace {

// One call of PluginInfo and what it must leave behind: the text number asked for, the room
// offered, the length returned and the string in the buffer.
struct InfoCase {
    int infoNumber;
    int bufferLength;
    int expectedResult;
    const char* expectedText; // null: the buffer stays as it was
};

class PluginInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(PluginInfo, FollowsTheBufferRule) {
    const InfoCase& c = GetParam();
    char buffer[128];
    // Every byte starts as '#', so a byte the call writes shows up, and a case with null text can
    // prove that nothing was touched.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(TheHost().PluginInfo(c.infoNumber, buffer, c.bufferLength), c.expectedResult);
    if (c.expectedText) {
        EXPECT_STREQ(buffer, c.expectedText);
        // This is the first byte after the terminating zero. For "00AM" the zero is at index 4, so
        // index 5 must still be '#'.
        EXPECT_EQ(buffer[std::strlen(c.expectedText) + 1], '#') << "wrote past the string";
    } else {
        for (char b : buffer)
            ASSERT_EQ(b, '#');
    }
}

INSTANTIATE_TEST_SUITE_P(
    Strings, PluginInfo,
    ::testing::Values(InfoCase{0, 100, 4, "00AM"}, InfoCase{2, 100, 5, "*.dat"},
                      InfoCase{3, 100, 24, "Ostrevane(SMSSM) Archive"},
                      InfoCase{4, 100, 26, "*.vaf;*.dat;*.11;*.21;*.22"},
                      InfoCase{5, 100, 22, "Ostrevane(VAF) Archive"}, InfoCase{6, 100, 5, "*.bin"},
                      InfoCase{7, 100, 22, "Ostrevane(BIN) Archive"}, InfoCase{8, 100, 5, "*.vct"},
                      InfoCase{9, 100, 22, "Ostrevane(VCT) Archive"}));

// The result counts characters without the terminator, which always gets its place: a length of 3
// gives "00" and 2, a length of 1 only the terminator and 0. The 26 characters of text 4 fit
// exactly into 27 bytes and lose their last one at 26.
INSTANTIATE_TEST_SUITE_P(Buffers, PluginInfo,
                         ::testing::Values(InfoCase{0, 5, 4, "00AM"}, InfoCase{0, 3, 2, "00"},
                                           InfoCase{0, 1, 0, ""}, InfoCase{0, 0, 0, nullptr},
                                           InfoCase{4, 27, 26, "*.vaf;*.dat;*.11;*.21;*.22"},
                                           InfoCase{4, 26, 25, "*.vaf;*.dat;*.11;*.21;*.2"},
                                           InfoCase{10, 100, 0, nullptr},
                                           InfoCase{-1, 100, 0, nullptr}));

TEST(PluginInfoTitle, IsTheTitleABlankAndAnAuthorLine) {
    char buffer[256];
    const int length = TheHost().PluginInfo(1, buffer, sizeof buffer);
    const std::string title = "Ostrevane Archive Extractor ";
    // Strictly greater, so some text must follow the blank.
    ASSERT_GT(length, int(title.size()));
    EXPECT_EQ(std::string(buffer, title.size()), title);
    EXPECT_EQ(int(std::strlen(buffer)), length);
}

} // namespace
} // namespace quorlend::testing
