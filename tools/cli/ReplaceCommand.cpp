/*
 * Reads the command line of a replacement into an archive path, a list of name and file pairs and
 * the settings, then hands them to ReplaceArchiveMembers, which does the work. The first operand
 * is the archive and each later one a pair, wherever the options stand between them. Nothing is
 * opened until the whole line has been read and found complete, so wrong usage leaves the archive
 * untouched.
 */
#include "tools/cli/ReplaceCommand.h"

#include "tools/cli/CommandLine.h"
#include "tools/cli/Console.h"
#include "tools/cli/UsageError.h"
#include "tools/kit/ArchiveReplacement.h"
#include "tools/kit/ShownText.h"

#include <cstdio>
#include <string>
#include <vector>

namespace quorlend::tool {
namespace {

// The values are positions in ReplaceOptionSpecs: the parser's option number is cast straight to
// this type, so both lists must change together.
enum ReplaceOption { HelpOption, ShortHelpOption, OutputOption, QuietOption };

// In the order of ReplaceOption.
constexpr OptionSpec ReplaceOptionSpecs[] = {
    {"--help", OptionValue::None},
    {"-h", OptionValue::None},
    {"-o", OptionValue::Next},
    {"-q", OptionValue::None},
};

constexpr char Help[] =
    "usage: quorlend replace ARCHIVE NAME=FILE... [-o OUT] [-q]\n"
    "  Replaces each member NAME (as list shows it) by FILE, stored as the\n"
    "  archive stores such a file; every other member keeps its stored bytes.\n"
    "  The archive is rewritten whole and renamed into place, or written as OUT.\n"
    "  An SMSSM picture drawn on a replaced picture is stored whole.\n"
    "  -q  only what went wrong: no warnings, no summary\n";

} // namespace

int RunReplaceCommand(int argc, char** argv) {
    CommandLine line(argc, argv, ReplaceOptionSpecs, DoubleDash::EndsOptions);
    std::string archive;
    std::vector<MemberReplacement> replacements;
    ReplaceSettings settings;
    bool help = false;
    for (CommandWord word; line.Next(word);) {
        if (word.kind == CommandWord::Kind::Operand) {
            if (archive.empty()) {
                archive = word.text;
                continue;
            }
            // The first '=' divides the word, so "a=b=c" replaces member "a" by file "b=c", and a
            // member name containing '=' cannot be given. Either side being empty is refused.
            const size_t equals = word.text.find('=');
            if (equals == std::string::npos || equals == 0 || equals + 1 == word.text.size())
                return UsageError("replace: '" + ShownText(word.text) + "' is not NAME=FILE");
            replacements.push_back({word.text.substr(0, equals), word.text.substr(equals + 1)});
            continue;
        }
        if (word.kind == CommandWord::Kind::Unknown)
            return UsageError("replace: unknown option '" + ShownText(word.text) + "'");
        if (word.kind == CommandWord::Kind::MissingValue)
            return UsageError("-o needs an archive");
        switch (ReplaceOption(word.option)) {
        case HelpOption:
        case ShortHelpOption:
            help = true;
            break;
        case OutputOption:
            // Given twice, the last -o counts.
            settings.output = word.value;
            break;
        case QuietOption:
            settings.notes = false;
            break;
        }
    }
    // Help is answered only after the loop, so a wrong option beside it is still an error, but
    // before the operands are required, so it works alone.
    if (help) {
        std::fputs(Help, stdout);
        return 0;
    }
    if (archive.empty())
        return UsageError("replace needs an archive");
    if (replacements.empty())
        return UsageError("replace needs at least one NAME=FILE");
    Console console;
    return ReplaceArchiveMembers(archive, replacements, settings, console) ? 0 : 1;
}

} // namespace quorlend::tool
