#include "tools/kit/ArchiveOpening.h"

#include "tools/kit/KindNames.h"
#include "tools/kit/ReadableFile.h"
#include "tools/kit/ShownText.h"

namespace quorlend::tool {
OpenOutcome OpenArchiveOrSayWhy(const std::string& path, Archive& archive, Reporter& reporter,
                                NoArchive noArchive, std::string* message) {
    auto say = [&](const std::string& text) {
        reporter.Problem(text);
        if (message)
            *message = text;
    };
    const std::string why = WhyNotReadable(path);
    if (!why.empty()) {
        say("cannot open " + QuotedText(path) + ": " + why);
        return OpenOutcome::Failed;
    }
    bool recognised = false;
    const Result result = archive.Open(path.c_str(), &recognised);
    // Every probe declining, also for want of bytes to read (a file too
    // short for any header), means the file is of no kind the tool knows.
    if (!recognised) {
        const std::string names = KnownKindNames();
        const std::string noKind =
            std::string("not ") + ArticleBeforeKindNames(names) + " " + names + " archive";
        if (noArchive == NoArchive::IsSkipped)
            say("skipping " + QuotedText(path) + ": " + noKind);
        else if (noArchive == NoArchive::IsAnError)
            say(QuotedText(path) + " is " + noKind);
        return OpenOutcome::NoArchive;
    }
    if (result != ResultOk) {
        say("cannot read " + QuotedText(path) + ": " + ResultText(result));
        return OpenOutcome::Failed;
    }
    return OpenOutcome::Opened;
}

} // namespace quorlend::tool
