#pragma once
// A file written into a folder through its handle, the one way the module
// and the tool write files on Windows (platform::WriteFileIntoFolder is made
// on it): under a temporary name in the folder, then moved over the name.
// Windows only.
#include <windows.h>

namespace quorlend::platform {

// What goes into the new file, written through its handle: false, with the
// last error set (ERROR_SUCCESS when there is no system error to tell),
// stops the write.
class FolderFileFiller {
public:
    virtual bool Fill(HANDLE file) = 0;
    // Called once the file is complete (and flushed, when durable) and
    // closed, just before it takes the name: false leaves the name as it was.
    virtual bool Confirm() { return true; }

protected:
    ~FolderFileFiller() = default;
};

// The file `name` in `folder` (WTF-8 both; name has no separators) as filler
// writes it, taking the name whole or not at all; durable: flushed to disk
// before it takes the name. False, with nothing left behind and the last
// error saying why, as for WriteFileIntoFolder.
bool WriteFileIntoFolderWith(const char* folder, const char* name, FolderFileFiller& filler,
                             bool durable);

} // namespace quorlend::platform
