/*
 * Extracts one or more archives, several at once if asked. ParseOptions fills ExtractOptions,
 * FindArchiveInputs turns the paths into archives, and each archive becomes a target with its
 * output folder settled before any thread starts. The threads then take targets from a shared
 * counter, reading the same settings and reporting through one Console, one ProgressLine and one
 * tally. A failure in one archive does not stop the others; it shows in the exit status.
 */
#include "tools/cli/ExtractCommand.h"

#include "common/ColorSetting.h"
#include "tools/cli/CommandLine.h"
#include "tools/cli/Console.h"
#include "tools/cli/ProgressLine.h"
#include "tools/cli/UsageError.h"
#include "tools/kit/ArchiveExtraction.h"
#include "tools/kit/ArchiveInputs.h"
#include "tools/kit/FileNaming.h"
#include "tools/kit/NumberText.h"
#include "tools/kit/OutputFolder.h"
#include "tools/kit/ShownText.h"
#include "tools/kit/ToolSystem.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace quorlend::tool {
namespace {

struct ExtractOptions {
    std::string folder = ".";
    bool recursive = false;
    uint32_t jobs = 0; // 0: one per core
    bool quiet = false;
    bool png = false;
    // Says whether backgroundColor was given; the colour alone cannot, as 0 is also the valid
    // colour 0,0,0.
    bool background = false;
    uint32_t backgroundColor = 0;
    std::vector<std::string> paths;
    // Set by --member even when no name follows, which tells that mistake from a run without the
    // option.
    bool selectMembers = false;
    std::vector<std::string> members;
    std::string manifest;
};

// The values double as row numbers of ExtractOptionSpecs: ParseOptions casts CommandWord::option
// to this type, so both lists must keep the same order.
enum ExtractOption {
    HelpOption,
    ShortHelpOption,
    FolderOption,
    RecursiveOption,
    QuietOption,
    PngOption,
    JobsOption,
    BackgroundOption,
    MemberOption,
    ManifestOption,
};

// In the order of ExtractOption.
constexpr OptionSpec ExtractOptionSpecs[] = {
    {"--help", OptionValue::None},     {"-h", OptionValue::None},
    {"-o", OptionValue::Next},         {"-r", OptionValue::None},
    {"-q", OptionValue::None},         {"--png", OptionValue::None},
    {"-j", OptionValue::NextOrJoined}, {"--background", OptionValue::Next},
    {"--member", OptionValue::Rest},   {"--manifest", OptionValue::Next},
};

// The message for an option given as the last argument without its value.
std::string MissingValueText(size_t option) {
    switch (option) {
    case FolderOption:
        return "-o needs a folder";
    case JobsOption:
        return "-j needs a number of archives at once";
    case ManifestOption:
        return "--manifest needs a file name";
    // This is --background. --member does not get here: it takes whatever follows, even nothing,
    // and so is not reported as lacking a value.
    default:
        return "--background needs a colour B,G,R";
    }
}

// 0 when parsed, else the exit status. The help is given only once every
// argument has been read without a fault.
int ParseOptions(int argc, char** argv, ExtractOptions& options, bool& help) {
    CommandLine line(argc, argv, ExtractOptionSpecs, DoubleDash::EndsOptions);
    for (CommandWord word; line.Next(word);) {
        if (word.kind == CommandWord::Kind::Operand) {
            options.paths.push_back(word.text);
            continue;
        }
        if (word.kind == CommandWord::Kind::Unknown)
            return UsageError("extract: unknown option '" + ShownText(word.text) + "'");
        if (word.kind == CommandWord::Kind::MissingValue)
            return UsageError(MissingValueText(word.option));
        const std::string& text = word.value;
        switch (ExtractOption(word.option)) {
        case HelpOption:
        case ShortHelpOption:
            help = true;
            break;
        case FolderOption:
            options.folder = text;
            break;
        case RecursiveOption:
            options.recursive = true;
            break;
        case QuietOption:
            options.quiet = true;
            break;
        case PngOption:
            options.png = true;
            break;
        case JobsOption:
            // The range starts at 1, so "-j 0" is refused and 0 keeps its meaning of one job per
            // core.
            if (!ReadNumber(text, 1, 1024, options.jobs))
                return UsageError("-j takes a number from 1 to 1024, not '" + ShownText(text) +
                                  "'");
            break;
        case BackgroundOption:
            if (!ReadBackground(text, options.backgroundColor))
                return UsageError("--background takes B,G,R (each 0-255), not '" + ShownText(text) +
                                  "'");
            options.background = true;
            break;
        case MemberOption:
            options.selectMembers = true;
            // Everything after --member is a name, options included: "a.vct --member B -q" asks
            // for the members "B" and "-q" and leaves quiet off. Archives and other options must
            // come before it.
            options.members = word.rest;
            break;
        case ManifestOption:
            // The manifest goes beside the members, so anything that could name another place or a
            // folder is refused.
            if (text.empty() || text.find('/') != std::string::npos || text == "." || text == "..")
                return UsageError("--manifest takes a file name, written beside the members, "
                                  "not '" +
                                  ShownText(text) + "'");
            options.manifest = text;
            break;
        }
    }
    // The help comes before the checks for required arguments, so "extract -h" works without an
    // archive.
    if (help)
        return 0;
    if (options.paths.empty())
        return UsageError("extract needs an archive or a folder");
    if (options.selectMembers && options.members.empty())
        return UsageError("--member needs a member name");
    if (options.selectMembers && !options.manifest.empty())
        return UsageError("--manifest lists every member: it cannot go with --member");
    return 0;
}

constexpr char Help[] =
    "usage: quorlend extract [-o DIR] [--png] [-r] [-j N] [-q] [--background B,G,R]\n"
    "                        ARCHIVE|FOLDER... [--member NAME...]\n"
    "  One archive is extracted into DIR (default: the current folder), several\n"
    "  archives or the archives in folders each into DIR/<archive file name>/.\n"
    "  -r  folders' subfolders too     -j N  N archives at once (default: cores)\n"
    "  -q  only what went wrong: no progress, no file list, no notes, no summary\n"
    "  --png  pictures as PNG files: DIFF sprites transparent where nothing is\n"
    "         painted (unless --background), BMP members too when readable\n"
    "  --background B,G,R  the colour DIFF sprites are laid on, for this run\n"
    "  --member NAME...    only these members (every argument after it is a name)\n"
    "  --manifest M.json   also M.json beside the files: each member's order,\n"
    "         name, file, storage and base, for create --manifest\n";

} // namespace

int RunExtractCommand(int argc, char** argv) {
    ExtractOptions options;
    bool help = false;
    if (int status = ParseOptions(argc, argv, options, help); status != 0)
        return status;
    if (help) {
        WriteText(stdout, Help);
        return 0;
    }

    Console console;
    ArchiveInputs inputs = FindArchiveInputs(options.paths, options.recursive, console);
    // A path that could not be used is remembered for the exit status; the archives that were
    // found are still extracted.
    bool failed = inputs.failed;

    ChosenFolder chosen(options.folder, console);

    // One archive named: into DIR. Several, or any folder: each into a folder of its own.
    const bool ownFolders = inputs.anyFolder || inputs.files.size() > 1;
    std::vector<ArchiveTarget> targets;
    FolderNames folderNames;
    uint64_t inputBytes = 0;
    for (const ArchiveInput& input : inputs.files) {
        const std::string name = LastNameInPath(input.path);
        // Names are claimed here, one after another, so two archives called a.vct from different
        // folders are settled before the threads run. The last field of the target is true when
        // the folder's name is not the archive's own.
        const std::string folderName = ownFolders ? folderNames.Claim(name) : "";
        targets.push_back({input, folderName, ownFolders && folderName != name});
        inputBytes += input.size;
    }

    ExtractSettings settings;
    // A colour given on the command line holds for this run only; the stored setting is read, not
    // changed.
    settings.context.backgroundColor =
        options.background ? options.backgroundColor : ReadStoredBackgroundColor();
    settings.pictures.png = options.png;
    settings.pictures.transparentDiff = !options.background;
    settings.selectMembers = options.selectMembers;
    settings.members = options.members;
    settings.listFiles = !options.quiet;
    settings.notes = !options.quiet;
    settings.manifest = options.manifest;

    const bool progressShown = !options.quiet && IsTerminal(stderr);
    std::atomic<bool> anyFailed{false};
    ExtractTally tally;
    {
        // The progress line lives in this block, so it ends after the threads are joined and
        // before the summary is printed.
        ProgressLine progress(console, progressShown, uint32_t(targets.size()), inputBytes);
        std::atomic<size_t> next{0};
        auto work = [&] {
            // next++ is atomic, so each index goes to one thread, and a thread that finishes a
            // small archive simply takes the next. The loop ends once the counter passes the last
            // target.
            for (size_t k; (k = next++) < targets.size();)
                if (!ExtractArchive(targets[k], chosen, settings, console, progress, tally))
                    anyFailed = true;
        };
        const uint32_t jobs = options.jobs ? options.jobs : CoresAvailable();
        // No more threads than targets: 3 archives with 8 jobs give 3. The calling thread is one
        // of them, so the loop below starts only 2 more. With no targets none is started, and
        // work() returns at once.
        const size_t threads = targets.size() < jobs ? targets.size() : jobs;
        std::vector<std::thread> workers;
        for (size_t t = 1; t < threads; ++t)
            workers.emplace_back(work);
        work();
        for (std::thread& worker : workers)
            worker.join();
    }
    if (options.png && !options.quiet) {
        // Read after the join, when no thread adds to the tally any more.
        const uint64_t pictures = tally.pngPictures;
        console.Error(std::to_string(pictures) + (pictures == 1 ? " picture" : " pictures") +
                      " written as PNG");
    }
    return failed || anyFailed ? 1 : 0;
}

} // namespace quorlend::tool
