#pragma once
// The manifest extraction writes beside the files it made: the archive's
// kind and, per member in archive order, its name, the file it went to, how
// it is stored and what rebuilding it needs (the picture it is drawn on),
// so that an archive the module reads as the original can be made again
// from the folder, after edits.
#include "formats/ArchiveMembers.h"

#include <string>
#include <vector>

namespace quorlend::tool {

struct ManifestMember {
    std::string name; // as listed, UTF-8
    std::string file; // the file it was extracted to, in the manifest's folder
    MemberStorage storage = MemberStorage::Stored;
    uint32_t base = NoBaseMember; // the order of the member it is drawn on
};

struct Manifest {
    std::string kind; // the row's name
    std::vector<ManifestMember> members;
};

// The manifest as JSON text.
std::string ManifestText(const Manifest& manifest);
// Reads a manifest's JSON text; false with why when it is none.
bool ParseManifest(const std::string& text, Manifest& manifest, std::string& why);

} // namespace quorlend::tool
