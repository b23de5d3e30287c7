// The spellings each command's options are accepted in: after the archives,
// repeated, with a value that looks like an option, "--" where a command
// takes it, and where the help waits for the whole line or comes at once.
#include "tests/support/SampleArchives.h"
#include "tests/tools/ToolRun.h"

#include <sys/stat.h>

namespace quorlend::testing {
namespace {

struct SpellingCase {
    std::vector<std::string> args; // @bin: a sample archive; @missing: no file
    int status;
    std::string out;     // the start of stdout
    std::string err;     // the start of stderr; @-paths replaced as in args
    std::string written; // a file the run leaves in its folder, or ""
};

const char ListHeader[] = "      Size     Stored   Position  Type";

const SpellingCase spellingCases[] = {
    // list and info: flags anywhere, repeated; "--" ends the options.
    {{"list", "@bin", "-l"}, 0, ListHeader, "", ""},
    {{"list", "-l", "-l", "@bin"}, 0, ListHeader, "", ""},
    {{"list", "@bin", "--json", "-l"}, 0, "{", "", ""},
    {{"list", "--", "-l"}, 1, "", "quorlend: cannot open '-l': No such file", ""},
    {{"list", "@bin", "--"}, 0, "README.TXT", "", ""},
    {{"list", "--"}, 2, "", "quorlend: list needs an archive\n", ""},
    {{"list", "-"}, 1, "", "quorlend: cannot open '-': No such file", ""},
    {{"list", "-h", "-x"}, 0, "usage: quorlend list", "", ""},
    {{"list", "-x", "-h"}, 2, "", "quorlend: list: unknown option '-x'\n", ""},
    {{"list", "-lj", "@bin"}, 2, "", "quorlend: list: unknown option '-lj'\n", ""},
    {{"list", "--json=1", "@bin"}, 2, "", "quorlend: list: unknown option '--json=1'\n", ""},
    {{"info", "-l", "@bin"}, 2, "", "quorlend: info: unknown option '-l'\n", ""},
    {{"info", "--", "-h"}, 1, "", "quorlend: cannot open '-h': No such file", ""},
    {{"info", "-h"}, 0, "usage: quorlend info", "", ""},

    // extract: the help only once the whole line is read without a fault.
    {{"extract", "-h"}, 0, "usage: quorlend extract", "", ""},
    {{"extract", "-h", "--member"}, 0, "usage: quorlend extract", "", ""},
    {{"extract", "-h", "--bogus"}, 2, "", "quorlend: extract: unknown option '--bogus'\n", ""},
    {{"extract", "@bin", "-h", "-j0"}, 2, "", "quorlend: -j takes a number from 1 to 1024", ""},
    {{"extract", "-h", "-o"}, 2, "", "quorlend: -o needs a folder\n", ""},
    // A value is the next argument whatever it is; the last one given counts.
    {{"extract", "@bin", "-o", "-x", "--member", "README.TXT"}, 0, "", "", "-x/README.TXT"},
    {{"extract", "@bin", "-o", "a", "-o", "b", "--member", "README.TXT"},
     0,
     "",
     "",
     "b/README.TXT"},
    {{"extract", "-q", "-q", "-r", "-r", "@bin", "-o", "c", "--member", "README.TXT"},
     0,
     "",
     "",
     "c/README.TXT"},
    {{"extract", "@bin", "-j", "--"},
     2,
     "",
     "quorlend: -j takes a number from 1 to 1024, not '--'\n",
     ""},
    {{"extract", "@bin", "-j", "2", "-j1025"},
     2,
     "",
     "quorlend: -j takes a number from 1 to 1024, not '1025'\n",
     ""},
    {{"extract", "@bin", "-jx"},
     2,
     "",
     "quorlend: -j takes a number from 1 to 1024, not 'x'\n",
     ""},
    {{"extract", "@bin", "-json"},
     2,
     "",
     "quorlend: -j takes a number from 1 to 1024, not 'son'\n",
     ""},
    {{"extract", "@bin", "-j1024", "-o", "d", "--member", "README.TXT"}, 0, "", "", "d/README.TXT"},
    {{"extract", "@bin", "--background"},
     2,
     "",
     "quorlend: --background needs a colour B,G,R\n",
     ""},
    {{"extract", "@bin", "-oout"}, 2, "", "quorlend: extract: unknown option '-oout'\n", ""},
    {{"extract", "@bin", "--background=1,2,3"},
     2,
     "",
     "quorlend: extract: unknown option '--background=1,2,3'\n",
     ""},
    // Every argument after --member is a name, and "--" before it makes it an archive.
    {{"extract", "@bin", "--member", "-o", "x"},
     1,
     "",
     "quorlend: '@bin' has no member '-o'\n",
     ""},
    {{"extract", "--", "--member"}, 1, "", "quorlend: cannot open '--member': No such file", ""},
    {{"extract", "--member", "@bin"},
     2,
     "",
     "quorlend: extract needs an archive or a folder\n",
     ""},

    // sheet: -o before the archive or after it, its value whatever it is; no "--".
    {{"sheet", "-o", "s.png", "@missing"}, 1, "", "quorlend: cannot open '@missing'", ""},
    {{"sheet", "@missing", "-o", "-x"}, 1, "", "quorlend: cannot open '@missing'", ""},
    {{"sheet", "@missing", "-o", "-h"}, 1, "", "quorlend: cannot open '@missing'", ""},
    {{"sheet", "--", "@bin", "-o", "s.png"}, 2, "", "quorlend: sheet: unknown option '--'\n", ""},
    {{"sheet", "@bin", "-oX.png"}, 2, "", "quorlend: sheet: unknown option '-oX.png'\n", ""},
    {{"sheet", "@bin", "-o", "a.png", "-o"}, 2, "", "quorlend: -o needs a file name\n", ""},
    {{"sheet", "-h", "@bin", "@bin"}, 0, "usage: quorlend sheet", "", ""},
    {{"sheet", "@bin", "@bin", "-h"}, 2, "", "quorlend: sheet takes one archive\n", ""},
    {{"sheet", "-"}, 2, "", "quorlend: sheet needs -o SHEET.png\n", ""},
};

class OptionSpellings : public ToolTest {};

TEST_F(OptionSpellings, EachSpellingIsReadAsItAlwaysWas) {
    const PathMarkers paths({{"@bin", Archive("sample.bin", MakeSampleBinArchive())},
                             {"@missing", root_.PathOf("missing.bin")}});
    for (const SpellingCase& c : spellingCases) {
        SCOPED_TRACE(CommandText(c.args));
        ToolRun run = Run(paths.In(c.args));
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out.substr(0, c.out.size()), c.out) << run.out;
        const std::string err = paths.In(c.err);
        EXPECT_EQ(run.err.substr(0, err.size()), err) << run.err;
        if (err.empty()) {
            EXPECT_EQ(run.err, "");
        }
        struct stat written;
        if (!c.written.empty()) {
            EXPECT_EQ(::stat(InRun(c.written).c_str(), &written), 0) << c.written;
        }
    }
}

} // namespace
} // namespace quorlend::testing
