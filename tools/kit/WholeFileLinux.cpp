#include "tools/kit/WholeFile.h"

#include "platform/linux/ReplaceFile.h"
#include "tools/kit/FileNaming.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace quorlend::tool {
namespace {

class FolderFd {
public:
    explicit FolderFd(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~FolderFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderFd(const FolderFd&) = delete;
    FolderFd& operator=(const FolderFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        why = "cannot read " + path + ": read error";
        return false;
    }
    if (bytes.size() > 0xFFFFFFFFu) {
        why = "larger than an archive can hold";
        return false;
    }
    return true;
}

bool WriteWholeFile(const std::string& path, const uint8_t* bytes, uint32_t size,
                    std::string& why) {
    const PathParts parts = SplitPath(path);
    FolderFd folder(parts.folder);
    if (folder.get() < 0 || parts.name.empty() || parts.name == "." || parts.name == "..") {
        why = folder.get() < 0 ? std::strerror(errno) : "not a file name";
        return false;
    }
    if (!platform::ReplaceFileAt(folder.get(), parts.name.c_str(), bytes, size,
                                 platform::Replacement{0666, true})) {
        why = errno ? std::strerror(errno) : "nothing written";
        return false;
    }
    return true;
}

} // namespace quorlend::tool
