// Every failure ends the run with its exit status (1 failed, 2 wrong usage)
// and says what went wrong on stderr, and writes nothing.
#include "tests/support/SampleArchives.h"
#include "tests/tools/ToolRun.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlend::testing {
namespace {

// Runs the program with arguments that must fail and compares exit status, stderr, stdout and the
// folder tree with what a table expects. The table is built before any temporary folder exists, so
// it holds markers such as @bin, which the fixture's paths_ turns into real paths in both the
// arguments and the expected message. Further tests cover help and version output, which must
// succeed with nothing on stderr, and an archive whose permissions forbid reading.
const char UsageStart[] = "usage: quorlend list [-l] [--json] ARCHIVE...\n";
const char TryHelp[] = "Try 'quorlend --help' for more information.\n";

// A case that leaves prefix out gets false, so the whole of stderr has to match, not just its
// start.
struct FailureCase {
    std::vector<std::string> args; // @bin, @junk, @tiny, @missing, @file, @dir: paths set up below
    int status;
    std::string err;     // @-paths replaced as in args
    bool prefix = false; // err is only the start of what the tool says
};

// Where TryHelp is appended, the text before it is wrapped in std::string, because two character
// arrays cannot be added.
const FailureCase failureCases[] = {
    {{"list", "@missing"}, 1, "quorlend: cannot open '@missing': No such file or directory\n"},
    {{"info", "@missing"}, 1, "quorlend: cannot open '@missing': No such file or directory\n"},
    {{"extract", "@missing", "-o", "new"},
     1,
     "quorlend: cannot open '@missing': No such file or directory\n"},
    {{"extract", "@missing", "--member", "README.TXT"},
     1,
     "quorlend: cannot open '@missing': No such file or directory\n"},
    {{"list", "@dir"}, 1, "quorlend: cannot open '@dir': Is a directory\n"},
    {{"info", "@dir"}, 1, "quorlend: cannot open '@dir': Is a directory\n"},
    {{"list", "@junk"}, 1, "quorlend: '@junk' is not an SMSSM, VAF, BIN or VCT archive\n"},
    {{"list", "@tiny"}, 1, "quorlend: '@tiny' is not an SMSSM, VAF, BIN or VCT archive\n"},
    {{"info", "@junk"}, 1, "quorlend: '@junk' is not an SMSSM, VAF, BIN or VCT archive\n"},
    {{"extract", "@junk", "-o", "new"},
     1,
     "quorlend: '@junk' is not an SMSSM, VAF, BIN or VCT archive\n"},
    {{"extract", "@junk", "--member", "README.TXT"},
     1,
     "quorlend: '@junk' is not an SMSSM, VAF, BIN or VCT archive\n"},
    {{"extract", "@bin", "-o", "new", "--member", "NOPE"},
     1,
     "quorlend: '@bin' has no member 'NOPE'\n"},
    {{"extract", "@bin", "-o", "@file"}, 1, "quorlend: cannot use '@file' as a folder", true},
    {{"extract", "@bin", "-o"}, 2, std::string("quorlend: -o needs a folder\n") + TryHelp},
    {{"extract", "@bin", "-j"}, 2, "quorlend: -j needs a number", true},
    {{"extract", "@bin", "-j", "0"},
     2,
     "quorlend: -j takes a number from 1 to 1024, not '0'\n",
     true},
    {{"extract", "@bin", "--background", "1,2"},
     2,
     "quorlend: --background takes B,G,R (each 0-255), not '1,2'\n",
     true},
    {{"extract", "@bin", "--background", "1,2,256"}, 2, "quorlend: --background takes", true},
    {{"extract", "@bin", "--member"}, 2, "quorlend: --member needs a member name\n", true},
    {{"extract", "--png-please", "@bin"},
     2,
     "quorlend: extract: unknown option '--png-please'\n",
     true},
    {{"list", "-x", "@bin"}, 2, "quorlend: list: unknown option '-x'\n", true},
    {{}, 2, UsageStart, true},
    {{"list"}, 2, std::string("quorlend: list needs an archive\n") + TryHelp},
    {{"info"}, 2, "quorlend: info needs an archive\n", true},
    {{"extract"}, 2, "quorlend: extract needs an archive or a folder\n", true},
    {{"unpack", "@bin"}, 2, "quorlend: unknown command 'unpack'\n", true},
};

class Failures : public ToolTest {
protected:
    // Must stay declared before paths_: members are initialised in order of declaration, and
    // paths_ uses this path.
    const std::string bin_ = Archive("sample.bin", MakeSampleBinArchive());
    // Building the map also writes the files it names, except for @missing, which is only a path.
    // @file is an ordinary one-byte file, there to be refused as an output folder.
    const PathMarkers paths_{{{"@bin", bin_},
                              {"@junk", Archive("junk.txt", Bytes(400, 'j'))},
                              {"@tiny", Archive("tiny.dat", {'t'})},
                              {"@missing", root_.PathOf("missing.bin")},
                              {"@file", Archive("file", {'f'})},
                              {"@dir", root_.PathOf("run")}}};
};

TEST_F(Failures, EachFailureHasItsStatusAndMessageAndWritesNothing) {
    for (const FailureCase& c : failureCases) {
        SCOPED_TRACE(CommandText(c.args));
        // Taken anew for each case and over the whole root, so a file or folder left anywhere
        // below it, such as an empty "new", shows up as a difference.
        Tree before = TreeUnder(root_.path());
        ToolRun run = Run(paths_.In(c.args));
        EXPECT_EQ(run.status, c.status);
        std::string err = paths_.In(c.err);
        // Output shorter than the expected start gives a shorter substring, which fails the
        // comparison rather than throwing.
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
        // sizeof counts the terminating zero of the array, which the output does not contain;
        // hence the minus one.
        EXPECT_EQ(run.out.substr(0, sizeof UsageStart - 1), UsageStart) << help;
        EXPECT_EQ(run.err, "") << help;
    }
    for (const char* command : {"list", "info", "extract"}) {
        ToolRun run = Run({command, "--help"});
        EXPECT_EQ(run.status, 0) << command;
        // The text "usage: quorlend " is 16 characters long, so for list the first 20 are
        // compared.
        EXPECT_EQ(run.out.substr(0, 16 + std::strlen(command)),
                  std::string("usage: quorlend ") + command)
            << command;
    }
    ToolRun version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version macro has to expand to a string literal, as it is joined to its neighbours at
    // compile time.
    EXPECT_EQ(version.out, "quorlend " QUORLEND_VERSION "\n");
}

// An archive the tool may not read: the system's words. Root reads a file of
// mode 000, so as root the tool runs as "nobody" (through setpriv).
TEST_F(Failures, AnUnreadableArchiveIsReportedInTheSystemsWords) {
    // Stays empty for an ordinary user, and the tool is then run directly.
    std::vector<std::string> wrapper;
    if (::geteuid() == 0) {
        const char setpriv[] = "/usr/bin/setpriv";
        if (::access(setpriv, X_OK) != 0)
            GTEST_SKIP() << "root reads any file, and there is no " << setpriv;
        // setpriv refuses to change the group unless told what to do with the supplementary
        // groups, so --clear-groups is needed beside --regid.
        wrapper = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    const std::string archive = bin_;
    // Mode 0 takes the right to read from the owner too, so the test also holds for an ordinary
    // user who owns the file.
    ASSERT_EQ(::chmod(archive.c_str(), 0), 0);
    ::chmod(root_.path().c_str(), 0755); // the run folder's parent, for that user
    ::chmod(InRun().c_str(), 0777);
    for (const char* command : {"list", "info", "extract"}) {
        ToolRun run = Run({command, archive}, wrapper);
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.err, "quorlend: cannot open '" + archive + "': Permission denied\n")
            << command;
    }
}

} // namespace
} // namespace quorlend::testing
