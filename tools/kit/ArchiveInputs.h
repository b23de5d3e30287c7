#pragma once
// The archives an extraction works on: the files named, and the files in
// the folders named (with their subfolders when recursive).
#include "tools/kit/Reporter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::tool {

struct ArchiveInput {
    std::string path;
    bool fromFolder = false; // found in a folder: skipped with one line if it is no archive
    uint64_t size = 0;       // of the file, for the progress line
};

struct ArchiveInputs {
    std::vector<ArchiveInput> files;
    bool anyFolder = false; // a folder was named
    bool failed = false;    // a path could not be read (told the reporter)
};

// Files in a folder come in name order, a folder's files before its
// subfolders' files. Links to folders are not entered.
ArchiveInputs FindArchiveInputs(const std::vector<std::string>& paths, bool recursive,
                                Reporter& reporter);

} // namespace quorlend::tool
