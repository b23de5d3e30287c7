/*
 * Turns the arguments of "create" into CreateSettings and hands them to one of two builders, one
 * for a list of files and one for a manifest. All arguments are read first; only then are the
 * help, the required parts and the archive kind dealt with, in that order, so no archive is begun
 * on wrong usage.
 */
#include "tools/cli/CreateCommand.h"

#include "tools/cli/CommandLine.h"
#include "tools/cli/Console.h"
#include "tools/cli/UsageError.h"
#include "tools/kit/ArchiveCreation.h"
#include "tools/kit/KindNames.h"
#include "tools/kit/ShownText.h"

#include <cstdio>
#include <string>
#include <vector>

namespace quorlend::tool {
namespace {

// The values double as row numbers of CreateOptionSpecs: the switch below casts
// CommandWord::option straight to this type. A new option must take the same place in both lists.
enum CreateOption {
    HelpOption,
    ShortHelpOption,
    OutputOption,
    KindOption,
    DiffOption,
    QuietOption,
    ManifestOption
};

// In the order of CreateOption.
constexpr OptionSpec CreateOptionSpecs[] = {
    {"--help", OptionValue::None},     {"-h", OptionValue::None},     {"-o", OptionValue::Next},
    {"--kind", OptionValue::Next},     {"--diff", OptionValue::None}, {"-q", OptionValue::None},
    {"--manifest", OptionValue::Next},
};

constexpr char Help[] =
    "usage: quorlend create -o ARCHIVE [--kind KIND] [--diff] [-q] FILE...\n"
    "       quorlend create -o ARCHIVE [--kind KIND] [-q] --manifest M.json\n"
    "  Writes a new archive of the files, one member each, in the order given,\n"
    "  named after the files. KIND (smssm, vaf, bin, vct) comes from ARCHIVE's\n"
    "  ending .bin, .vct or .vaf; a .dat archive needs --kind.\n"
    "  SMSSM: every file a PNG or BMP picture.  VAF: files stored as they are.\n"
    "  BIN, VCT: files LZW-packed; --diff stores PNG and BMP files as DIFF\n"
    "  sprites (painted where their alpha is not 0), named .BMP.\n"
    "  --manifest M.json  rebuilds the archive extract --manifest listed, from\n"
    "         the files beside M.json (edited or not), in its order and kind\n"
    "  -q  only what went wrong: no warnings, no summary\n";

} // namespace

int RunCreateCommand(int argc, char** argv) {
    CommandLine line(argc, argv, CreateOptionSpecs, DoubleDash::EndsOptions);
    std::string output;
    std::string kindName;
    std::string manifest;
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
        // Three options take a value, so whatever is neither -o nor --kind here is --manifest.
        if (word.kind == CommandWord::Kind::MissingValue)
            return UsageError(word.option == OutputOption ? "-o needs an archive"
                              : word.option == KindOption ? "--kind needs a kind"
                                                          : "--manifest needs a manifest");
        switch (CreateOption(word.option)) {
        case HelpOption:
        case ShortHelpOption:
            // Only noted here, so a fault in a later argument still wins: "-h --bogus" is a usage
            // error, not the help. A lone "-h" works because the help is printed before the
            // required parts are checked.
            help = true;
            break;
        case OutputOption:
            // A repeated option replaces the earlier value; --kind and --manifest do the same.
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
        case ManifestOption:
            manifest = word.value;
            break;
        }
    }
    if (help) {
        std::fputs(Help, stdout);
        return 0;
    }
    // An empty name after -o counts as no archive given.
    if (output.empty())
        return UsageError("create needs -o ARCHIVE");
    if (!manifest.empty() && !files.empty())
        return UsageError("create takes files or --manifest, not both");
    if (files.empty() && manifest.empty())
        return UsageError("create needs at least one file");
    // A given --kind decides and the archive's name is not looked at. Without it, a list of files
    // needs a kind drawn from the name, or the command stops. With a manifest and no --kind,
    // settings.kind is left as CreateSettings starts it, and the name is not tested either.
    if (!kindName.empty()) {
        settings.kind = KindNamed(kindName);
        if (settings.kind == nullptr)
            return UsageError("--kind takes " + KnownKindNames() + ", not '" + ShownText(kindName) +
                              "'");
    } else if (manifest.empty() && (settings.kind = KindFromArchiveName(output)) == nullptr) {
        return UsageError("the kind of '" + ShownText(output) +
                          "' is not clear from its name: give --kind");
    }
    Console console;
    if (!manifest.empty())
        return CreateArchiveFromManifest(output, manifest, settings, console) ? 0 : 1;
    return CreateArchiveFile(output, files, settings, console) ? 0 : 1;
}

} // namespace quorlend::tool
