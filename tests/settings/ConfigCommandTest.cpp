// The tool's "config" command, run in-process against a private settings file.
#include "tools/cli/ConfigCommand.h"
#include "plugin/Settings.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using quorlend::testing::ReadWholeFile;
using quorlend::testing::TempDir;

// The exit status and the whole text of both streams from one run.
struct Outcome {
    int status;
    std::string out, err;
};

// Points XDG_CONFIG_HOME at a temporary folder for the length of a test, so that the command never
// touches the user's own settings. GoogleTest builds a new fixture for each test, so each one
// starts without a settings file.
class ConfigCommand : public ::testing::Test {
protected:
    void SetUp() override {
        const char* value = std::getenv("XDG_CONFIG_HOME");
        // Copied, because the pointer from getenv may not survive the setenv below.
        saved_ = value ? value : "";
        ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    }
    void TearDown() override {
        ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        // The command runs inside the test process, so the colour it sets would otherwise stay in
        // this global for the next test.
        quorlend::BackgroundColor.store(quorlend::DefaultBackgroundColor);
    }

    // Runs the command as main would, with "config" as the first argument. The strings in args own
    // the characters argv points to, so args must not change once argv is filled.
    static Outcome Config(std::vector<std::string> args) {
        args.insert(args.begin(), "config");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        // The null that ends argv; args.size() does not count it.
        argv.push_back(nullptr);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int status = quorlend::RunConfigCommand(int(args.size()), argv.data());
        std::string out = ::testing::internal::GetCapturedStdout();
        return Outcome{status, out, ::testing::internal::GetCapturedStderr()};
    }
    // Built from config_ and not from the environment, so it stays the same when a test changes
    // XDG_CONFIG_HOME.
    std::string FilePath() const { return config_.path() + "/quorlend/settings.conf"; }
    std::string FileText() const {
        auto bytes = ReadWholeFile(FilePath());
        return std::string(bytes.begin(), bytes.end());
    }

    TempDir config_;
    std::string saved_;
};

TEST_F(ConfigCommand, PrintsTheDefaultAndWhereItIsStored) {
    // No file exists yet, so these are the built-in defaults.
    Outcome run = Config({});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Background colour for DIFF images: blue 0, green 255, red 0\n"
                       "Stored in: " +
                           FilePath() + "\n");
    // Like every unload of the module, the command's end saved the colour.
    EXPECT_NE(FileText().find("Blue=0\nGreen=255\nRed=0\n"), std::string::npos);
}

TEST_F(ConfigCommand, SetsTheColourForLaterRuns) {
    Outcome set = Config({"--blue", "10", "--green", "20", "--red", "30"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.out.find("Background colour set to blue 10, green 20, red 30\n"),
              std::string::npos);
    EXPECT_NE(FileText().find("Blue=10\nGreen=20\nRed=30\n"), std::string::npos);
    Outcome show = Config({});
    EXPECT_NE(show.out.find("blue 10, green 20, red 30\n"), std::string::npos);
}

// The arguments of an accepted call and the colour they must store, in the order blue, green, red.
struct GoodCase {
    std::vector<std::string> args;
    uint32_t blue, green, red;
};

// Values go by option name and not by place: red 1, blue 2, green 3 is stored as 2, 3, 1. Leading
// zeros do not make a number octal, so 0010 is 10 and not 8.
TEST_F(ConfigCommand, AcceptsTheOptionsInAnyOrderAndTheWholeRange) {
    const GoodCase cases[] = {
        {{"--red", "1", "--blue", "2", "--green", "3"}, 2, 3, 1},
        {{"--blue", "0", "--green", "0", "--red", "0"}, 0, 0, 0},
        {{"--blue", "255", "--green", "255", "--red", "255"}, 255, 255, 255},
        {{"--blue", "007", "--green", "0010", "--red", "000"}, 7, 10, 0},
    };
    // The cases share one settings file, so each must also replace what the one before it stored.
    for (const GoodCase& c : cases) {
        Outcome run = Config(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        std::string expected = "Blue=" + std::to_string(c.blue) +
                               "\nGreen=" + std::to_string(c.green) +
                               "\nRed=" + std::to_string(c.red) + "\n";
        EXPECT_NE(FileText().find(expected), std::string::npos) << FileText();
    }
}

// Arguments that must be refused, with the part of the message that tells which rule refused them.
struct BadCase {
    std::vector<std::string> args;
    const char* message; // part of what stderr says
};

TEST_F(ConfigCommand, RefusesWrongInputWithAMessageAndChangesNothing) {
    const BadCase cases[] = {
        {{"--blue", "1", "--green", "2"}, "give all three of --blue, --green and --red"},
        {{"--red", "1"}, "missing --blue"},
        {{"--blue", "256", "--green", "2", "--red", "3"},
         "--blue must be a whole number from 0 to 255, not \"256\""},
        {{"--blue", "1", "--green", "2", "--red", "1000"}, "--red must be a whole number"},
        {{"--blue", "1", "--green", "", "--red", "3"}, "--green must be a whole number"},
        {{"--blue", "abc", "--green", "2", "--red", "3"}, "not \"abc\""},
        {{"--blue", "-1", "--green", "2", "--red", "3"}, "not \"-1\""},
        {{"--blue", "+1", "--green", "2", "--red", "3"}, "not \"+1\""},
        {{"--blue", " 1", "--green", "2", "--red", "3"}, "not \" 1\""},
        // 2^32 + 5 must not wrap around to 5.
        {{"--blue", "4294967301", "--green", "2", "--red", "3"}, "not \"4294967301\""},
        {{"--blue", "1", "--green", "2", "--red"}, "a value must follow --red"},
        {{"--blue", "1", "--blue", "2", "--green", "2", "--red", "3"}, "given twice: --blue"},
        {{"--alpha", "1"}, "unknown option --alpha"},
        {{"show"}, "unknown option show"},
        // A value is the next argument, whatever it is; "--" is no end of options.
        {{"--blue", "-h"}, "missing --green"},
        {{"--blue", "1", "--blue"}, "a value must follow --blue"},
        {{"--blue", "1", "--green", "2", "--red", "3", "extra"}, "unknown option extra\n"},
        {{"--"}, "unknown option --\n"},
        {{"--blue=1"}, "unknown option --blue=1\n"},
    };
    for (const BadCase& c : cases) {
        Outcome run = Config(c.args);
        // Wrong input ends with 2; a colour that cannot be saved ends with 1, as the test below
        // checks.
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // A run that attaches the module saves the colour at its end, even when it only prints it.
        // A missing file therefore shows that the arguments were refused before that. The cases
        // share the folder, so a file left by one would make the later ones fail too.
        EXPECT_FALSE(fs::exists(FilePath())) << "the module was attached: " << c.message;
    }
}

TEST_F(ConfigCommand, SaysSoWhenTheColourCannotBeSaved) {
    // A plain file where the configuration folder should be: nothing can be created beneath it, so
    // the save must fail although the arguments are good.
    std::string blocker = config_.Write("blocker", {'x'});
    ::setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    Outcome run = Config({"--blue", "1", "--green", "2", "--red", "3"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("could not be saved"), std::string::npos) << run.err;
}

// Help is given even after an incomplete set of options, as in "--red 1 -h". That differs from
// "--blue -h" above, where -h stands in the place of a value and is taken as one.
TEST_F(ConfigCommand, HelpPrintsTheUsage) {
    const std::vector<std::string> cases[] = {{"--help"}, {"-h"}, {"--red", "1", "-h"}};
    for (const std::vector<std::string>& args : cases) {
        Outcome run = Config(args);
        EXPECT_EQ(run.status, 0) << args.back();
        // Position 0: the output must begin with the usage line, not just contain it.
        EXPECT_EQ(run.out.find("usage: quorlend config [--blue B --green G --red R]"), 0u)
            << run.out;
        // Asking for help must not create a settings file.
        EXPECT_FALSE(fs::exists(FilePath())) << args.back();
    }
}

} // namespace
