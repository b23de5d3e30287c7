// quorlend: lists, describes and extracts SMSSM, VAF, BIN and VCT archives
// through the project's archive library, several archives at once.
#include "tools/cli/ConfigCommand.h"
#include "tools/cli/CreateCommand.h"
#include "tools/cli/ExtractCommand.h"
#include "tools/cli/InfoCommand.h"
#include "tools/cli/ListCommand.h"
#include "tools/cli/SheetCommand.h"
#include "tools/cli/UsageError.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace quorlend;

struct Command {
    const char* name;
    const char* synopsis;              // the arguments, as the usage shows them
    const char* description;           // one or more lines, each indented by two spaces
    int (*run)(int argc, char** argv); // argv[0] is the command's name
};

// One row per command, in the order the usage lists them.
constexpr Command Commands[] = {
    {"list", "[-l] [--json] ARCHIVE...",
     "  the members' names, one a line; -l with sizes, positions and types;\n"
     "  --json one document with every field\n",
     tool::RunListCommand},
    {"info", "ARCHIVE...", "  kind, member count, and per member type the count and bytes\n",
     tool::RunInfoCommand},
    {"extract",
     "[-o DIR] [--png] [-r] [-j N] [-q] [--background B,G,R]\n"
     "                 ARCHIVE|FOLDER... [--member NAME...]",
     "  writes the members as files into DIR (default: the current folder), or\n"
     "  with several archives or folders each archive into DIR/<archive name>/\n",
     tool::RunExtractCommand},
    {"create", "-o ARCHIVE [--kind KIND] [--diff] [-q] FILE...",
     "  writes a new archive of the files, one member each, in the order given\n",
     tool::RunCreateCommand},
    {"sheet", "ARCHIVE -o SHEET.png",
     "  draws every picture of the archive as a labelled thumbnail on one PNG\n", RunSheetCommand},
    {"config", "[--blue B --green G --red R]",
     "  prints or sets the background colour that DIFF sprites are laid on\n", RunConfigCommand},
};

void PrintUsage(FILE* out) {
    for (size_t k = 0; k < std::size(Commands); ++k)
        std::fprintf(out, "%s quorlend %s %s\n", k ? "      " : "usage:", Commands[k].name,
                     Commands[k].synopsis);
    std::fputs("       quorlend --help | --version\n\n", out);
    for (const Command& command : Commands)
        std::fprintf(out, "%s\n%s", command.name, command.description);
    std::fputs("\n'quorlend COMMAND --help' tells more of one command; man quorlend tells all.\n",
               out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return tool::UsageStatus;
    }
    const char* word = argv[1];
    if (!std::strcmp(word, "--help") || !std::strcmp(word, "-h") || !std::strcmp(word, "help")) {
        PrintUsage(stdout);
        return 0;
    }
    if (!std::strcmp(word, "--version")) {
        std::printf("quorlend %s\n", QUORLEND_VERSION);
        return 0;
    }
    for (const Command& command : Commands)
        if (!std::strcmp(word, command.name))
            return command.run(argc - 1, argv + 1);
    return tool::UsageError(std::string("unknown command '") + word + "'");
}
