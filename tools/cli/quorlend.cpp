// quorlend: lists, describes and extracts SMSSM, VAF, BIN and VCT archives
// through the project's archive library, several archives at once, and
// mounts them as folders.
#include "tools/cli/ConfigCommand.h"
#if !defined(_WIN32)
#include "tools/cli/CreateCommand.h"
#endif
#include "tools/cli/ExtractCommand.h"
#include "tools/cli/InfoCommand.h"
#include "tools/cli/ListCommand.h"
#include "tools/cli/ReplaceCommand.h"
#include "tools/cli/SheetCommand.h"
#include "tools/cli/UsageError.h"
#include "tools/kit/ToolSystem.h"
#if !defined(_WIN32)
#include "tools/mount/MountCommand.h"
#endif

#include <cstdio>
#include <cstring>
#include <string>
#if defined(_WIN32)
#include "platform/Wtf8.h"

#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <vector>
#endif

namespace {

using namespace quorlend;

struct Command {
    const char* name;
    const char* synopsis;              // the arguments, as the usage shows them
    const char* description;           // one or more lines, each indented by two spaces
    int (*run)(int argc, char** argv); // argv[0] is the command's name
};

#if !defined(_WIN32)
// The mount's own front end, with the command line's usage errors.
int RunMount(int argc, char** argv) {
    return mount::RunMountCommand(argc, argv, tool::UsageError);
}
#endif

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
#if !defined(_WIN32)
    {"create", "-o ARCHIVE [--kind KIND] [--diff] [-q] FILE...",
     "  writes a new archive of the files, one member each, in the order given\n",
     tool::RunCreateCommand},
    {"replace", "ARCHIVE NAME=FILE... [-o OUT] [-q]",
     "  rewrites the archive with members replaced by files, the rest as stored\n",
     tool::RunReplaceCommand},
#endif
    {"sheet", "ARCHIVE -o SHEET.png",
     "  draws every picture of the archive as a labelled thumbnail on one PNG\n", RunSheetCommand},
#if !defined(_WIN32)
    {"mount", "[-f] [-o OPTIONS] ARCHIVE|FOLDER MOUNTPOINT",
     "  shows the archive, or the folder with its archives, as read-only folders\n"
     "  of files named as extract names them; fusermount3 -u MOUNTPOINT unmounts\n",
     RunMount},
#endif
    {"config", "[--blue B --green G --red R]",
     "  prints or sets the background colour that DIFF sprites are laid on\n", RunConfigCommand},
};

void PrintUsage(FILE* out) {
    for (size_t k = 0; k < std::size(Commands); ++k)
        tool::PrintText(out, "%s quorlend %s %s\n", k ? "      " : "usage:", Commands[k].name,
                        Commands[k].synopsis);
    tool::WriteText(out, "       quorlend --help | --version\n\n");
    for (const Command& command : Commands)
        tool::PrintText(out, "%s\n%s", command.name, command.description);
    tool::WriteText(
        out, "\n'quorlend COMMAND --help' tells more of one command; man quorlend tells all.\n");
}

int RunQuorlend(int argc, char** argv) {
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
        tool::PrintText(stdout, "quorlend %s\n", QUORLEND_VERSION);
        return 0;
    }
    for (const Command& command : Commands)
        if (!std::strcmp(word, command.name))
            return command.run(argc - 1, argv + 1);
    return tool::UsageError(std::string("unknown command '") + word + "'");
}

} // namespace

#if defined(_WIN32)
// The command line as Windows gives it, in UTF-16, becomes WTF-8 once, here:
// every name the file system holds passes through unchanged. What the tool
// prints to a file or a pipe is the bytes it prints on Linux (no CR added).
int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> words;
    for (int k = 0; k < argc; ++k) {
        const auto* units = reinterpret_cast<const uint16_t*>(argv[k]);
        const uint32_t count = uint32_t(wcslen(argv[k]));
        std::string word(size_t(count) * 3 + 1, '\0');
        word.resize(platform::EncodeWtf8(units, count, &word[0], uint32_t(word.size())));
        words.push_back(std::move(word));
    }
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(&word[0]);
    pointers.push_back(nullptr);
    return RunQuorlend(argc, pointers.data());
}
#else
int main(int argc, char** argv) {
    return RunQuorlend(argc, argv);
}
#endif
