#include "tools/cli/CreateCommand.h"

#include "tools/cli/CommandLine.h"
#include "tools/cli/Console.h"
#include "tools/cli/UsageError.h"
#include "tools/kit/ArchiveCreation.h"
#include "tools/kit/ShownText.h"

#include <cstdio>
#include <string>
#include <vector>

namespace quorlend::tool {
namespace {

enum CreateOption {
    HelpOption,
    ShortHelpOption,
    OutputOption,
    KindOption,
    DiffOption,
    QuietOption
};

// In the order of CreateOption.
constexpr OptionSpec CreateOptionSpecs[] = {
    {"--help", OptionValue::None}, {"-h", OptionValue::None},     {"-o", OptionValue::Next},
    {"--kind", OptionValue::Next}, {"--diff", OptionValue::None}, {"-q", OptionValue::None},
};

constexpr char Help[] =
    "usage: quorlend create -o ARCHIVE [--kind KIND] [--diff] [-q] FILE...\n"
    "  Writes a new archive of the files, one member each, in the order given,\n"
    "  named after the files. KIND (smssm, vaf, bin, vct) comes from ARCHIVE's\n"
    "  ending .bin, .vct or .vaf; a .dat archive needs --kind.\n"
    "  SMSSM: every file a PNG or BMP picture.  VAF: files stored as they are.\n"
    "  BIN, VCT: files LZW-packed; --diff stores PNG and BMP files as DIFF\n"
    "  sprites (painted where their alpha is not 0), named .BMP.\n"
    "  -q  only what went wrong: no warnings, no summary\n";

} // namespace

int RunCreateCommand(int argc, char** argv) {
    CommandLine line(argc, argv, CreateOptionSpecs, DoubleDash::EndsOptions);
    std::string output;
    std::string kindName;
    std::vector<std::string> files;
    CreateSettings settings;
    bool help = false;
    for (CommandWord word; line.Next(word);) {
        if (word.kind == CommandWord::Kind::Operand) {
            files.push_back(word.text);
            continue;
        }
        if (word.kind == CommandWord::Kind::Unknown)
            return UsageError("create: unknown option '" + ShownText(word.text) + "'");
        if (word.kind == CommandWord::Kind::MissingValue)
            return UsageError(word.option == OutputOption ? "-o needs an archive"
                                                          : "--kind needs a kind");
        switch (CreateOption(word.option)) {
        case HelpOption:
        case ShortHelpOption:
            help = true;
            break;
        case OutputOption:
            output = word.value;
            break;
        case KindOption:
            kindName = word.value;
            break;
        case DiffOption:
            settings.diffPictures = true;
            break;
        case QuietOption:
            settings.notes = false;
            break;
        }
    }
    if (help) {
        std::fputs(Help, stdout);
        return 0;
    }
    if (output.empty())
        return UsageError("create needs -o ARCHIVE");
    if (files.empty())
        return UsageError("create needs at least one file");
    if (!kindName.empty()) {
        if (!KindFromName(kindName, settings.kind))
            return UsageError("--kind takes smssm, vaf, bin or vct, not '" + ShownText(kindName) +
                              "'");
    } else if (!KindFromArchiveName(output, settings.kind)) {
        return UsageError("the kind of '" + ShownText(output) +
                          "' is not clear from its name: give --kind");
    }
    Console console;
    return CreateArchiveFile(output, files, settings, console) ? 0 : 1;
}

} // namespace quorlend::tool
