// "config" through the program itself (its options and messages are
// covered in-process by tests/settings/ConfigCommandTest.cpp): the colour it
// sets is the one later runs lay DIFF images on, and list and extract keep it.
#include "plugin/Settings.h"
#include "tests/support/SampleArchives.h"
#include "tests/tools/ToolRun.h"

namespace quorlend::testing {
namespace {

// Runs the program's config command and then further commands, to show that the colour it stores
// is picked up by the runs after it. The expected sprite bytes come from reading the same archive
// in this process with BackgroundColor set to the colour in question. That variable is shared by
// the whole process, so the destructor puts the default back for the tests that follow. The order
// matters: the colour is stored first, and the run with --background comes before the last query,
// which shows the stored colour unchanged.
class ToolConfig : public ToolTest {
protected:
    ~ToolConfig() override { BackgroundColor.store(DefaultBackgroundColor); }
};

TEST_F(ToolConfig, TheColourSetIsTheOneLaterExtractionsUse) {
    std::string archive = Archive("sample.bin", MakeSampleBinArchive());
    const std::string sprite = "SPRITE24.BMP";
    auto bytesOf = [&](uint32_t color) {
        BackgroundColor.store(color);
        for (const DeliveredMember& m : Delivered(archive))
            if (m.name == sprite)
                return m.bytes;
        ADD_FAILURE() << "no " << sprite;
        return std::string();
    };
    const uint32_t chosen = MakeBackgroundColor(10, 20, 30);
    const std::string onDefault = bytesOf(DefaultBackgroundColor);
    const std::string onChosen = bytesOf(chosen);
    // If the sprite had no transparent pixel, both colours would give equal bytes, and the
    // extraction check below would pass even with the setting ignored.
    ASSERT_NE(onDefault, onChosen) << "the sprite does not show the background";

    ToolRun set = Run({"config", "--blue", "10", "--green", "20", "--red", "30"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "Background colour set to blue 10, green 20, red 30\n"
                       "Stored in: " +
                           ForTool<std::string>(config_.path() + "/quorlend/settings.conf",
                                                "HKEY_CURRENT_USER\\Software\\Dunvarra\\Quorlend") +
                           "\n");

    ToolRun extract = Run({"extract", archive, "--member", sprite});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(FileText(InRun(sprite)), onChosen);

    // --background lays this run's sprites on another colour, and leaves the setting.
    const uint32_t other = MakeBackgroundColor(1, 2, 3);
    ToolRun once =
        Run({"extract", archive, "-o", "once", "--background", "1,2,3", "--member", sprite});
    EXPECT_EQ(once.status, 0) << once.err;
    EXPECT_EQ(FileText(InRun("once/" + sprite)), bytesOf(other));

    ToolRun show = Run({"config"});
    EXPECT_EQ(show.status, 0) << show.err;
    // Only the first line is compared. With no newline in the output, npos + 1 wraps to 0 and the
    // empty string fails the comparison.
    EXPECT_EQ(show.out.substr(0, show.out.find('\n') + 1),
              "Background colour for DIFF images: blue 10, green 20, red 30\n");
}

TEST_F(ToolConfig, WrongOptionsAreUsageErrors) {
    ToolRun run = Run({"config", "--blue", "256", "--green", "0", "--red", "0"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "quorlend config: --blue must be a whole number from 0 to 255, not \"256\"\n");
    EXPECT_EQ(run.out, "");
}

} // namespace
} // namespace quorlend::testing
