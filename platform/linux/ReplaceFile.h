#pragma once
// The one way files are written on Linux, by the module's extraction to a
// folder, its settings file and the tool alike: the file appears whole or
// not at all, and no link is ever followed to write it.
#include <cstdint>

namespace quorlend::platform {

struct Replacement {
    unsigned mode = 0644; // of the new file (before the umask)
    // The file is flushed to disk before the rename, and the folder after it.
    bool durable = false;
};

// Writes bytes[0..size) as the file `name` (no separators) in the folder
// open as folderFd: under a temporary name of its own in that folder, made
// new (so that nothing planted there is followed), then renamed over
// whatever file or link has the name. On every failure the temporary file is
// removed and false returned, errno saying why (0: a write wrote nothing).
bool ReplaceFileAt(int folderFd, const char* name, const void* bytes, uint32_t size,
                   const Replacement& how = {});

} // namespace quorlend::platform
