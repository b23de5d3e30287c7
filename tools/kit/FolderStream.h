#pragma once
// A folder's entries read with opendir/readdir (Linux), the stream closed on
// every way out.
#include <dirent.h>
#include <string>

namespace quorlend::tool {

class FolderStream {
public:
    explicit FolderStream(const std::string& path) : dir_(::opendir(path.c_str())) {}
    FolderStream(const FolderStream&) = delete;
    FolderStream& operator=(const FolderStream&) = delete;
    ~FolderStream() {
        if (dir_)
            ::closedir(dir_);
    }
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

} // namespace quorlend::tool
