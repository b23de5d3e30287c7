#include "plugin/Exports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct InfoCase {
    int32_t infoNumber;
    int32_t bufferLength;
    int expectedResult;
    const char* expectedText; // null: the buffer stays as it was
};

class PluginInfoTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(PluginInfoTest, FollowsTheBufferRule) {
    const InfoCase& c = GetParam();
    char buffer[128];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetPluginInfo(c.infoNumber, buffer, c.bufferLength), c.expectedResult);
    if (c.expectedText) {
        EXPECT_STREQ(buffer, c.expectedText);
        EXPECT_EQ(buffer[std::strlen(c.expectedText) + 1], '#') << "wrote past the string";
    } else {
        for (char b : buffer)
            ASSERT_EQ(b, '#');
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PluginInfoTest,
    ::testing::Values(InfoCase{0, 5, 4, "00AM"}, InfoCase{0, 3, 2, "00"}, InfoCase{0, 1, 0, ""},
                      InfoCase{0, 0, 0, nullptr}, InfoCase{10, 100, 0, nullptr},
                      InfoCase{-1, 100, 0, nullptr},
                      InfoCase{4, 100, 26, "*.vaf;*.dat;*.11;*.21;*.22"},
                      InfoCase{2, 100, 5, "*.dat"},
                      InfoCase{3, 100, 24, "Ostrevane(SMSSM) Archive"},
                      InfoCase{5, 100, 22, "Ostrevane(VAF) Archive"}, InfoCase{6, 100, 5, "*.bin"},
                      InfoCase{7, 100, 22, "Ostrevane(BIN) Archive"}, InfoCase{8, 100, 5, "*.vct"},
                      InfoCase{9, 100, 22, "Ostrevane(VCT) Archive"}));

TEST(PluginInfo, TitleIsFollowedByABlankAndAnAuthorLine) {
    char buffer[256];
    int length = GetPluginInfo(1, buffer, sizeof buffer);
    std::string title(buffer, size_t(length));
    const std::string expected = "Ostrevane Archive Extractor ";
    ASSERT_GT(title.size(), expected.size());
    EXPECT_EQ(title.substr(0, expected.size()), expected);
}

} // namespace
