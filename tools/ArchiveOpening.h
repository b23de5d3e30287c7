#pragma once
// Opening an archive named by the user, with the reason in the system's
// words when the file cannot be opened (the library answers "unknown
// format" for a missing file too, which would mislead).
#include "formats/Archive.h"
#include "tools/Console.h"

#include <string>

namespace quorlend::tool {

enum class OpenOutcome {
    Opened,
    NoArchive, // readable, but of no kind the tool knows
    Failed,    // missing, unreadable, a folder, or its index failed
};

// Opens path into archive and says on the console what went wrong (and in
// *message, when given, without the tool's name). A file of no known kind is
// reported as skipped when skipNoArchive is set (a file found in a folder),
// as an error otherwise.
OpenOutcome OpenArchiveOrSayWhy(const std::string& path, Archive& archive, Console& console,
                                bool skipNoArchive, std::string* message = nullptr);

} // namespace quorlend::tool
