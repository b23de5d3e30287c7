// The tool's "config" command on Windows, where the module's settings store
// is the registry key.
#include "tests/settings/HostRegistry.h"
#include "tools/cli/ConfigCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorlend::host {
namespace {

// The exit status and the whole text of both streams from one run.
struct Outcome {
    int status;
    std::string out, err;
};

// Takes the arguments by value because argv points into these strings, which must live and stay in
// place until the command returns.
Outcome Config(std::vector<std::string> args) {
    args.insert(args.begin(), "config");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // Ends argv as main's does; the count passed below leaves it out.
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int status = RunConfigCommand(int(args.size()), argv.data());
    std::string out = ::testing::internal::GetCapturedStdout();
    return Outcome{status, out, ::testing::internal::GetCapturedStderr()};
}

// The four bytes of a REG_DWORD, lowest first: 1000 becomes E8 03 00 00.
std::vector<uint8_t> Dword(uint32_t n) {
    return {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
}

TEST(ConfigCommandRegistry, SetsPrintsAndRefusesThroughTheKey) {
    // Values left by an earlier run could make the checks below pass by themselves.
    ASSERT_TRUE(DeleteSettingsKey());
    Outcome set = Config({"--blue", "10", "--green", "20", "--red", "30"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "Background colour set to blue 10, green 20, red 30\n"
                       "Stored in: HKEY_CURRENT_USER\\Software\\Dunvarra\\Quorlend\n");
    EXPECT_EQ(DescribeDwordValue("Blue", 10), "");
    EXPECT_EQ(DescribeDwordValue("Green", 20), "");
    EXPECT_EQ(DescribeDwordValue("Red", 30), "");

    Outcome refused = Config({"--blue", "1", "--green", "2", "--red", "256"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--red must be a whole number from 0 to 255"), std::string::npos)
        << refused.err;
    // Still the 30 of the first call, so the refused 256 was neither stored nor cut down to 255.
    EXPECT_EQ(DescribeDwordValue("Red", 30), "");

    // The module's own load rule applies: 1000 is shown, and saved, as 255.
    ASSERT_TRUE(WriteRegistryValue("Red", REG_DWORD, Dword(1000)));
    Outcome show = Config({});
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.out.find("Background colour for DIFF images: blue 10, green 20, red 255\n"),
              std::string::npos)
        << show.out;
    // A run without options writes too: the 1000 put into the key has been replaced by the 255
    // that was shown.
    EXPECT_EQ(DescribeDwordValue("Red", 255), "");
}

} // namespace
} // namespace quorlend::host
