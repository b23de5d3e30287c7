/*
 * Sorts a command's arguments into flags and archive paths. The result tells the caller whether to
 * go on: -1 means it should, 0 that the help was printed, and after a usage error it is what
 * UsageError returns.
 */
#include "tools/ArchiveArguments.h"

#include "tools/ShownText.h"
#include "tools/UsageError.h"

#include <cstdio>

namespace quorlend::tool {

int ParseArchiveArguments(int argc, char** argv, const char* command, const char* help,
                          std::initializer_list<ArgumentFlag> flags,
                          std::vector<std::string>& paths) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An empty argument and a lone "-" count as paths, as does "-x" once "--" has been seen.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            paths.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help")
            return std::fputs(help, stdout), 0;
        bool known = false;
        // Flags are set as they are met, so they stay set when a later argument is refused.
        for (const ArgumentFlag& flag : flags)
            if (arg == flag.name)
                known = *flag.set = true;
        if (!known)
            return UsageError(std::string(command) + ": unknown option '" + ShownText(arg) + "'");
    }
    if (paths.empty())
        return UsageError(std::string(command) + " needs an archive");
    return -1;
}

} // namespace quorlend::tool
