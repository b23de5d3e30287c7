#pragma once
// Replacing members of an archive: every member not named keeps its stored
// bytes as they are (copied from the old file to the new one, never held
// whole in memory nor coded again), the named ones are made from their files
// as the kind stores such a file, and the new archive is written under a
// temporary name and renamed over the old one (or written elsewhere), so
// that a failed or interrupted run leaves the old one whole. An old archive
// that changes while its members are copied fails the run.
#include "tools/kit/Reporter.h"

#include <string>
#include <vector>

namespace quorlend::tool {

struct MemberReplacement {
    std::string name; // as listed (UTF-8)
    std::string file;
};

struct ReplaceSettings {
    std::string output; // empty: the archive itself
    bool notes = true;  // warnings and the closing summary
    // The kept members through a bounded buffer rather than the system's
    // copy between files (LayoutSource::buffered).
    bool bufferedCopy = false;
};

// False, with every problem reported and nothing written, when a name is
// no member's (or several members'), a file cannot be read or cannot be
// stored as the member, or the new archive cannot be written. An SMSSM
// picture drawn on a replaced picture is stored whole, with the pixels it
// showed, so that it shows them still.
bool ReplaceArchiveMembers(const std::string& archivePath,
                           const std::vector<MemberReplacement>& replacements,
                           const ReplaceSettings& settings, Reporter& reporter);

} // namespace quorlend::tool
