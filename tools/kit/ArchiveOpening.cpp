#include "tools/kit/ArchiveOpening.h"

#include "tools/kit/KindNames.h"
#include "tools/kit/ShownText.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlend::tool {
namespace {

// What keeps path from being read as a file: "" when nothing does. Opened
// without blocking, so that a FIFO does not stop the tool.
std::string WhyNotReadable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat status;
    std::string why;
    if (::fstat(fd, &status) != 0)
        why = std::strerror(errno);
    else if (S_ISDIR(status.st_mode))
        why = std::strerror(EISDIR);
    else if (!S_ISREG(status.st_mode))
        why = "not a regular file";
    ::close(fd);
    return why;
}

} // namespace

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
        // The article suits the first kind's name as it is read aloud.
        const std::string noKind = "not an " + KnownKindNames() + " archive";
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
