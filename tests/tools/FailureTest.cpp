// Every failure ends the run with its exit status (1 failed, 2 wrong usage)
// and says what went wrong on stderr, and writes nothing.
#include "tests/support/SampleArchives.h"
#include "tests/tools/ToolRun.h"

namespace quorlend::testing {
namespace {

const char UsageStart[] = "usage: quorlend list ARCHIVE\n";

struct FailureCase {
    std::vector<std::string> args; // @bin, @junk, @missing, @file: paths set up below
    int status;
    std::string err;     // @-paths replaced as in args
    bool prefix = false; // err is only the start of what the tool says
};

const FailureCase failureCases[] = {
    {{"list", "@missing"}, 1, "quorlend: cannot open '@missing': No such file or directory\n"},
    {{"extract", "@missing", "-o", "new"},
     1,
     "quorlend: cannot open '@missing': No such file or directory\n"},
    {{"extract", "@missing", "README.TXT"},
     1,
     "quorlend: cannot open '@missing': No such file or directory\n"},
    {{"list", "@junk"}, 1, "quorlend: '@junk' is not an SMSSM, VAF, BIN or VCT archive\n"},
    {{"extract", "@junk", "-o", "new"},
     1,
     "quorlend: '@junk' is not an SMSSM, VAF, BIN or VCT archive\n"},
    {{"extract", "@junk", "README.TXT"},
     1,
     "quorlend: '@junk' is not an SMSSM, VAF, BIN or VCT archive\n"},
    {{"extract", "@bin", "NOPE"},
     1,
     "quorlend: cannot find 'NOPE': unknown format or member not found (code 2)\n"},
    {{"extract", "@bin", "README.TXT", "NOPE"},
     1,
     "quorlend: cannot find 'NOPE': unknown format or member not found (code 2)\n"},
    {{"extract", "@bin", "-o", "@file"}, 1, "quorlend: cannot use '@file' as a folder", true},
    {{"extract", "@bin", "-o"}, 2, "quorlend: -o needs a folder\n"},
    {{}, 2, UsageStart, true},
    {{"list"}, 2, UsageStart, true},
    {{"list", "@bin", "@bin"}, 2, UsageStart, true},
    {{"extract"}, 2, UsageStart, true},
    {{"unpack", "@bin"}, 2, UsageStart, true},
};

class Failures : public ToolTest {
protected:
    Failures() {
        paths_ = {{"@bin", Archive("sample.bin", MakeSampleBinArchive())},
                  {"@junk", Archive("junk.txt", Bytes(400, 'j'))},
                  {"@missing", root_.PathOf("missing.bin")},
                  {"@file", Archive("file", {'f'})}};
    }
    std::string Resolve(std::string text) const {
        for (const auto& [marker, path] : paths_)
            for (size_t at; (at = text.find(marker)) != std::string::npos;)
                text.replace(at, marker.size(), path);
        return text;
    }
    std::vector<std::pair<std::string, std::string>> paths_;
};

TEST_F(Failures, EachFailureHasItsStatusAndMessageAndWritesNothing) {
    for (const FailureCase& c : failureCases) {
        std::vector<std::string> args;
        std::string shown;
        for (const std::string& a : c.args) {
            args.push_back(Resolve(a));
            shown += " " + a;
        }
        SCOPED_TRACE("quorlend" + shown);
        Tree before = TreeUnder(root_.path());
        ToolRun run = Run(args);
        EXPECT_EQ(run.status, c.status);
        std::string err = Resolve(c.err);
        if (c.prefix)
            EXPECT_EQ(run.err.substr(0, err.size()), err) << run.err;
        else
            EXPECT_EQ(run.err, err);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(TreeDifference(TreeUnder(root_.path()), before), "");
    }
}

TEST_F(Failures, HelpPrintsTheUsageToStdout) {
    for (const char* help : {"--help", "-h", "help"}) {
        ToolRun run = Run({help});
        EXPECT_EQ(run.status, 0) << help;
        EXPECT_EQ(run.out.substr(0, sizeof UsageStart - 1), UsageStart) << help;
        EXPECT_EQ(run.err, "") << help;
    }
}

} // namespace
} // namespace quorlend::testing
