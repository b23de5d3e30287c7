/*
 * Builds one option table from the two help spellings and the caller's flags, then lets
 * CommandLine sort the arguments into flags and archive paths. The first help request or unknown
 * option met ends the reading.
 */
#include "tools/cli/ArchiveArguments.h"

#include "tools/cli/CommandLine.h"
#include "tools/cli/UsageError.h"
#include "tools/kit/ShownText.h"
#include "tools/kit/ToolSystem.h"

#include <cstdio>

namespace quorlend::tool {

int ParseArchiveArguments(int argc, char** argv, const char* command, const char* help,
                          std::initializer_list<ArgumentFlag> flags,
                          std::vector<std::string>& paths) {
    // Rows 0 and 1 ask for the help; then the command's flags in order.
    std::vector<OptionSpec> options = {{"-h", OptionValue::None}, {"--help", OptionValue::None}};
    // Row k of the table belongs to flag k - 2: with the flags "-l" and "--json", "--json" is row
    // 3 and sets flags[1].
    for (const ArgumentFlag& flag : flags)
        options.push_back({flag.name, OptionValue::None});
    // CommandLine keeps the pointer to the table, so no row may be added after this.
    CommandLine line(argc, argv, options.data(), options.size(), DoubleDash::EndsOptions);
    for (CommandWord word; line.Next(word);) {
        if (word.kind == CommandWord::Kind::Operand)
            paths.push_back(word.text);
        else if (word.kind != CommandWord::Kind::Option)
            return UsageError(std::string(command) + ": unknown option '" + ShownText(word.text) +
                              "'");
        else if (word.option < 2)
            return WriteText(stdout, help), 0;
        else
            *flags.begin()[word.option - 2].set = true;
    }
    if (paths.empty())
        return UsageError(std::string(command) + " needs an archive");
    return -1;
}

} // namespace quorlend::tool
