#pragma once
// Opening an archive named by the user, with the reason in the system's
// words when the file cannot be opened (the library answers "unknown
// format" for a missing file too, which would mislead).
#include "formats/Archive.h"
#include "tools/kit/Reporter.h"

#include <string>

namespace quorlend::tool {

enum class OpenOutcome {
    Opened,
    NoArchive, // readable, but of no kind the tool knows
    Failed,    // missing, unreadable, a folder, or its index failed
};

// What a file of no known kind is to the caller: an error (a file named by
// the user), or a file found in a folder that is skipped, said in one line
// or, quietly, not at all.
enum class NoArchive { IsAnError, IsSkipped, IsSkippedQuietly };

// Opens path into archive and tells the reporter what went wrong (and in
// *message, when given, without the tool's name).
OpenOutcome OpenArchiveOrSayWhy(const std::string& path, Archive& archive, Reporter& reporter,
                                NoArchive noArchive, std::string* message = nullptr);

} // namespace quorlend::tool
