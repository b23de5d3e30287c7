// The Linux settings file behind LoadBackgroundColor and SaveBackgroundColor.
#include "platform/SettingsStore.h"
#include "plugin/ModuleEntry.h"
#include "plugin/Settings.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using quorlend::BackgroundColor;
using quorlend::MakeBackgroundColor;
using quorlend::testing::ReadWholeFile;
using quorlend::testing::TempDir;

// Restores an environment variable when the test ends.
class SavedVariable {
public:
    // Keeps the pointer to the name, so the name must outlive the object, as a literal does. The
    // value is copied, because a later setenv may invalidate what getenv returned.
    explicit SavedVariable(const char* name) : name_(name) {
        const char* value = std::getenv(name);
        had_ = value != nullptr;
        if (had_)
            value_ = value;
    }
    ~SavedVariable() {
        // Unset and empty are different states, so a variable that did not exist is removed again
        // rather than set to "".
        if (had_)
            ::setenv(name_, value_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    std::string value_;
};

// Points the settings store at a temporary folder of the test's own, so the user's real settings
// are neither read nor written. The saved variables are members and so are taken before SetUp
// changes the environment; they are put back after TearDown, once the test body and any session in
// it have ended.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        BackgroundColor.store(0x00123456); // anything but the default
    }
    // The colour is global to the process, so it would otherwise leak into the next test.
    void TearDown() override { BackgroundColor.store(quorlend::DefaultBackgroundColor); }

    std::string FilePath() const { return config_.path() + "/quorlend/settings.conf"; }
    void WriteFile(const std::string& text) const {
        fs::create_directories(config_.path() + "/quorlend");
        // Written as bytes, so zero bytes and CR LF reach the file unchanged.
        config_.Write("quorlend/settings.conf", std::vector<uint8_t>(text.begin(), text.end()));
    }
    std::string ReadFile() const {
        auto bytes = ReadWholeFile(FilePath());
        return std::string(bytes.begin(), bytes.end());
    }
    // The order of a directory listing is unspecified, so compare the result directly only where a
    // single entry is expected.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(config_.path() + "/quorlend"))
            names.push_back(entry.path().filename().string());
        return names;
    }

    SavedVariable xdg_{"XDG_CONFIG_HOME"};
    SavedVariable home_{"HOME"};
    TempDir config_;
};

struct LoadCase {
    const char* name;
    const char* text; // null: no file
    // Needed for texts that contain zero bytes, where strlen would stop too early.
    size_t length;    // 0: up to the terminator
    uint32_t blue, green, red;
};

class SettingsFileLoad : public SettingsFile, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsFileLoad, GivesTheColour) {
    const LoadCase& c = GetParam();
    // A null text leaves the folder without a file, while "" makes an empty one; both must load as
    // the default.
    if (c.text)
        WriteFile(std::string(c.text, c.length ? c.length : std::strlen(c.text)));
    // SetUp stored a colour that is not the default, so a load that left it alone would fail even
    // in the cases that expect 0, 255, 0.
    quorlend::LoadBackgroundColor();
    EXPECT_EQ(BackgroundColor.load(), MakeBackgroundColor(c.blue, c.green, c.red));
}

// A zero byte is an ordinary character: "Red=<0>" is damaged, "<0>Blue" no name of ours.
const char BinaryFile[] = "\x00\xff\x7f=\x01\nGreen=9\nRed=\x00\n\x00"
                          "Blue=4\n\xfe\xfe\xfe";

// A component that is missing or damaged takes its own default (blue 0, green 255, red 0) without
// touching the others. 4294967295 still fits 32 bits and is cut to 255, but 4294967296 does not
// and gives blue 0. In LastLineDecides the damaged "Green=x" overrides the good "Green=3", so
// green is 255. BinaryFile begins with a zero byte, hence the explicit length without the
// terminator; its literal is split before "Blue" because the B would otherwise be taken as a hex
// digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFileLoad,
    ::testing::Values(
        LoadCase{"NoFile", nullptr, 0, 0, 255, 0}, LoadCase{"EmptyFile", "", 0, 0, 255, 0},
        LoadCase{"AllThree", "Blue=1\nGreen=2\nRed=3\n", 0, 1, 2, 3},
        LoadCase{"AsSaved", "# Quorlend settings\nBlue=10\nGreen=20\nRed=30\n", 0, 10, 20, 30},
        LoadCase{"Exactly255", "Blue=255\nGreen=255\nRed=255\n", 0, 255, 255, 255},
        LoadCase{"Over255ReadAs255", "Blue=256\nGreen=1000\nRed=4294967295\n", 0, 255, 255, 255},
        LoadCase{"GreenMissing", "Blue=5\nRed=6\n", 0, 5, 255, 6},
        LoadCase{"BlueMissing", "Green=7\nRed=8\n", 0, 0, 7, 8},
        // Numbers beyond 32 bits are longer than four bytes: the default stays.
        LoadCase{"LongerThanFourBytes", "Blue=4294967296\nGreen=99999999999999999999999\nRed=7", 0,
                 0, 255, 7},
        LoadCase{"DamagedValues", "Blue=abc\nGreen=-1\nRed=\n", 0, 0, 255, 0},
        LoadCase{"SignAndInnerBlank", "Blue=+4\nGreen=1 2\nRed=0x10\n", 0, 0, 255, 0},
        LoadCase{"NoEqualsSign", "Blue 4\nGreen\nRed:3\n", 0, 0, 255, 0},
        LoadCase{"BinaryGarbage", BinaryFile, sizeof BinaryFile - 1, 0, 9, 0},
        LoadCase{"TruncatedLastLine", "Blue=12\nGreen=3", 0, 12, 3, 0},
        LoadCase{"BlanksCrLfAndCase", "  blue = 12 \r\nGREEN=13\r\nRed\t=\t14\r\n", 0, 12, 13, 14},
        LoadCase{"LeadingZeros", "Blue=007\nGreen=0000000000000000000255\nRed=0\n", 0, 7, 255, 0},
        LoadCase{"Comments", "# Blue=9\n;Green=9\n  # Red=9\nRed=1\n", 0, 0, 255, 1},
        LoadCase{"LastLineDecides", "Blue=1\nBlue=2\nGreen=3\nGreen=x\n", 0, 2, 255, 0},
        LoadCase{"OtherNamesIgnored", "Bluish=3\nB=4\nBlue2=5\nRed=6\n", 0, 0, 255, 6}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsFile, FileLargerThanAnyOfOursIsNotRead) {
    // The three lines come first and are valid, and the file has 21 + 5000 bytes. Getting the
    // default shows that the whole file is refused, not read up to some limit.
    WriteFile("Blue=1\nGreen=2\nRed=3\n" + std::string(5000, '#'));
    quorlend::LoadBackgroundColor();
    EXPECT_EQ(BackgroundColor.load(), quorlend::DefaultBackgroundColor);
}

TEST_F(SettingsFile, FolderInPlaceOfTheFileGivesDefaults) {
    // Creates a folder named settings.conf, so the path exists but has no content to read.
    fs::create_directories(FilePath());
    quorlend::LoadBackgroundColor();
    EXPECT_EQ(BackgroundColor.load(), quorlend::DefaultBackgroundColor);
}

TEST_F(SettingsFile, SaveWritesTheThreeValuesAndLoadReadsThemBack) {
    BackgroundColor.store(MakeBackgroundColor(10, 20, 30));
    quorlend::SaveBackgroundColor();
    // Compares the entire file, so a change to the heading, the order or the line ends of the
    // saved text has to be made here too.
    EXPECT_EQ(ReadFile(), "# Quorlend settings, written by the plug-in at every unload.\n"
                          "Blue=10\nGreen=20\nRed=30\n");
    // Without this the colour would already be the expected one and the load would prove nothing.
    BackgroundColor.store(0);
    quorlend::LoadBackgroundColor();
    EXPECT_EQ(BackgroundColor.load(), MakeBackgroundColor(10, 20, 30));
}

TEST_F(SettingsFile, SaveMakesMissingFoldersPrivate) {
    // Neither "a" nor "b" exists, so the save has to create several levels, not just its own
    // folder.
    std::string nested = config_.path() + "/a/b";
    ::setenv("XDG_CONFIG_HOME", nested.c_str(), 1);
    BackgroundColor.store(MakeBackgroundColor(1, 2, 3));
    quorlend::SaveBackgroundColor();
    auto bytes = ReadWholeFile(nested + "/quorlend/settings.conf");
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("Green=2\n"), std::string::npos);
    struct stat info;
    ASSERT_EQ(::stat((nested + "/quorlend").c_str(), &info), 0);
    // The mask drops the file type bits. 0700 gives access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SettingsFile, SaveReplacesTheFileByRenameAndLeavesNoTemporary) {
    WriteFile("Blue=1\nGreen=2\nRed=3\n");
    // A reader that has the old file open keeps seeing all of it: the new
    // content went into another file that took its name.
    FILE* old = std::fopen(FilePath().c_str(), "rb");
    // The file is opened before the save but first read after it, so the old text cannot come from
    // a stdio buffer; it has to come from the old file itself.
    ASSERT_NE(old, nullptr);
    struct stat before;
    ASSERT_EQ(::stat(FilePath().c_str(), &before), 0);

    BackgroundColor.store(MakeBackgroundColor(4, 5, 6));
    quorlend::SaveBackgroundColor();

    char oldText[64] = {};
    size_t got = std::fread(oldText, 1, sizeof oldText - 1, old);
    std::fclose(old);
    EXPECT_EQ(std::string(oldText, got), "Blue=1\nGreen=2\nRed=3\n");
    struct stat after;
    ASSERT_EQ(::stat(FilePath().c_str(), &after), 0);
    // The old file was still open during the save, so its inode number could not be reused for the
    // new one. Equal numbers would mean the file was overwritten in place.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_NE(ReadFile().find("Blue=4\nGreen=5\nRed=6\n"), std::string::npos);
    // The folder must hold the settings file alone, so a temporary that was not renamed or removed
    // shows up here.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings.conf"});
}

TEST_F(SettingsFile, LeftoverTemporaryDoesNotDisturbLoadOrSave) {
    WriteFile("Blue=1\nGreen=2\nRed=3\n");
    // Stands for a temporary that an interrupted save left behind. Its blue 9 differs from the
    // real file's 1, so reading the wrong file would be noticed.
    config_.Write("quorlend/settings.conf.AbC123", {'B', 'l', 'u', 'e', '=', '9'});
    quorlend::LoadBackgroundColor();
    EXPECT_EQ(BackgroundColor.load(), MakeBackgroundColor(1, 2, 3));
    quorlend::SaveBackgroundColor();
    EXPECT_NE(ReadFile().find("Blue=1\nGreen=2\nRed=3\n"), std::string::npos);
}

TEST_F(SettingsFile, SaveThatCannotMakeTheFolderWritesNothing) {
    // The configuration folder is a plain file, so nothing can go below it.
    std::string blocker = config_.Write("blocker", {'x'});
    ::setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    quorlend::SaveBackgroundColor();
    // The plain file must keep its single byte: the save may neither replace it by a folder nor
    // write into it.
    EXPECT_EQ(ReadWholeFile(blocker), std::vector<uint8_t>{'x'});
    quorlend::LoadBackgroundColor();
    // SetUp's colour is still stored at this point, so the default can only come from the load.
    EXPECT_EQ(BackgroundColor.load(), quorlend::DefaultBackgroundColor);
}

TEST_F(SettingsFile, SaveThatCannotRenameKeepsWhatIsThereAndLeavesNoTemporary) {
    // A folder (not empty) holds the file's name, so the rename fails.
    fs::create_directories(FilePath() + "/inside");
    // The save returns nothing a caller could check, so the failure is judged by what is left on
    // disk.
    BackgroundColor.store(MakeBackgroundColor(4, 5, 6));
    quorlend::SaveBackgroundColor();
    EXPECT_TRUE(fs::is_directory(FilePath() + "/inside"));
    // The one entry is the folder itself; the temporary must be gone although the rename did not
    // happen.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings.conf"});
}

struct LocationCase {
    const char* name;
    const char* xdg;  // null: unset
    const char* home; // null: unset; "@" stands for the test's folder
    bool underHome;   // false: under XDG_CONFIG_HOME ("@" is the test's folder too)
    // False when neither variable gives an absolute path; `underHome` has no effect on such a
    // case.
    bool usable;
};

class SettingsLocation : public SettingsFile, public ::testing::WithParamInterface<LocationCase> {
protected:
    void Set(const char* variable, const char* value) {
        // Null has to unset the variable, because the cases tell unset from empty.
        if (!value)
            ::unsetenv(variable);
        else
            ::setenv(variable, std::string(value) == "@" ? config_.path().c_str() : value, 1);
    }
};

// Checks that the path the store describes is the one that saving and loading really use.
TEST_P(SettingsLocation, FollowsTheXdgRules) {
    const LocationCase& c = GetParam();
    Set("XDG_CONFIG_HOME", c.xdg);
    Set("HOME", c.home);
    std::string expected =
        config_.path() + (c.underHome ? "/.config" : "") + "/quorlend/settings.conf";
    char text[4096];
    // The returned length does not count the terminator; 0 means there is no place for the file.
    uint32_t length = quorlend::platform::DescribeSettingsStore(text, sizeof text);
    if (!c.usable) {
        EXPECT_EQ(length, 0u);
        BackgroundColor.store(MakeBackgroundColor(4, 5, 6));
        quorlend::SaveBackgroundColor(); // has nowhere to go, and must not crash
        quorlend::LoadBackgroundColor();
        // The colour was 4, 5, 6 before the save, so the default shows that nothing was stored
        // that the load could find.
        EXPECT_EQ(BackgroundColor.load(), quorlend::DefaultBackgroundColor);
        return;
    }
    EXPECT_EQ(std::string(text), expected);
    EXPECT_EQ(length, expected.size());
    BackgroundColor.store(MakeBackgroundColor(4, 5, 6));
    quorlend::SaveBackgroundColor();
    // Ties the described path to the file that was really written; the round trip below alone
    // would also pass with a file in another place.
    EXPECT_TRUE(fs::exists(expected));
    BackgroundColor.store(0);
    quorlend::LoadBackgroundColor();
    EXPECT_EQ(BackgroundColor.load(), MakeBackgroundColor(4, 5, 6));
}

// XDG_CONFIG_HOME counts only when it is absolute; unset, empty and relative values all fall back
// to .config below HOME. XdgSet gives a HOME that does not exist, so using it by mistake fails. A
// relative HOME is no fallback either, which leaves HomeRelative without a place.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLocation,
    ::testing::Values(LocationCase{"XdgSet", "@", "/nonexistent-home", false, true},
                      LocationCase{"XdgUnset", nullptr, "@", true, true},
                      LocationCase{"XdgEmpty", "", "@", true, true},
                      LocationCase{"XdgRelative", "relative/config", "@", true, true},
                      LocationCase{"NeitherSet", nullptr, nullptr, true, false},
                      LocationCase{"HomeRelative", "", "relative-home", true, false}),
    [](const ::testing::TestParamInfo<LocationCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(SettingsFile, DescriptionIsCutToTheBuffer) {
    std::string full = FilePath();
    char text[8];
    // The filler makes a write beyond the given size visible.
    std::memset(text, '#', sizeof text);
    // With size 5 the buffer gets four characters and the terminator, while the result is the full
    // length, so a caller can tell that the text was cut.
    EXPECT_EQ(quorlend::platform::DescribeSettingsStore(text, 5), full.size());
    EXPECT_EQ(std::string(text), full.substr(0, 4));
    EXPECT_EQ(text[5], '#');
    // Size 0 leaves no room even for a terminator, yet the full length is still reported.
    EXPECT_EQ(quorlend::platform::DescribeSettingsStore(text, 0), full.size());
}

TEST_F(SettingsFile, ModuleAttachLoadsAndDetachSaves) {
    WriteFile("Blue=1\nGreen=2\nRed=1000\n");
    {
        // Creating the session loads the colour and the end of its block saves it, so the file may
        // only be checked after the closing brace. Red 1000 is cut to 255 on loading, and 255 is
        // what gets saved.
        quorlend::ModuleSession session;
        EXPECT_EQ(BackgroundColor.load(), MakeBackgroundColor(1, 2, 255));
    }
    EXPECT_NE(ReadFile().find("Blue=1\nGreen=2\nRed=255\n"), std::string::npos);
    {
        quorlend::ModuleSession session;
        // Replaces the loaded colour, so the file must show what is held at detach rather than
        // what attach read.
        BackgroundColor.store(MakeBackgroundColor(7, 8, 9));
    }
    EXPECT_NE(ReadFile().find("Blue=7\nGreen=8\nRed=9\n"), std::string::npos);
}

TEST_F(SettingsFile, EveryAttachStartsFromTheDefault) {
    // No file: the colour left over from before is not kept.
    quorlend::ModuleSession session;
    // SetUp left 0x00123456 in the global colour, so attach must have reset it. The session ends
    // with the test body, before TearDown, so its save still goes to the temporary folder.
    EXPECT_EQ(BackgroundColor.load(), quorlend::DefaultBackgroundColor);
}

} // namespace
