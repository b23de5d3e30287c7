/*
 * Holds a Linux folder by its descriptor and makes subfolders and files relative to that
 * descriptor rather than to a path. A folder is opened first, from a path or inside another
 * OutputFolder, and WriteFile then works in it. The object owns fd_, with -1 for none; each opener
 * gets its new descriptor before it gives up the old one, so a failed open leaves the object as it
 * was.
 */
#include "tools/kit/OutputFolder.h"

#include "platform/linux/ReplaceFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quorlend::tool {
namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

} // namespace

OutputFolder::OutputFolder(OutputFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

OutputFolder::~OutputFolder() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::string OutputFolder::OpenChosen(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // This open decides success; an error from making the folders only serves as the reason when
    // it fails.
    const int fd = ::open(path.c_str(), FolderFlags);
    if (fd < 0)
        return error ? error.message() : std::strerror(errno);
    *this = OutputFolder();
    fd_ = fd;
    return "";
}

std::string OutputFolder::OpenExisting(const std::string& path) {
    const int fd = ::open(path.c_str(), FolderFlags);
    if (fd < 0)
        return std::strerror(errno);
    *this = OutputFolder();
    fd_ = fd;
    return "";
}

std::string OutputFolder::OpenInside(const OutputFolder& parent, const std::string& name) {
    // EEXIST passes for an entry of any kind; the open below sorts out links and files.
    if (::mkdirat(parent.fd_, name.c_str(), 0777) != 0 && errno != EEXIST)
        return std::strerror(errno);
    const int fd = ::openat(parent.fd_, name.c_str(), FolderFlags | O_NOFOLLOW);
    if (fd < 0) {
        struct stat status;
        // With O_DIRECTORY and O_NOFOLLOW together a link may be reported as ENOTDIR instead of
        // ELOOP, so the entry itself is examined.
        if (errno == ELOOP ||
            (::fstatat(parent.fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISLNK(status.st_mode)))
            return "it is a symbolic link, which extraction does not follow";
        return std::strerror(errno);
    }
    *this = OutputFolder();
    fd_ = fd;
    return "";
}

std::string OutputFolder::WriteFile(const std::string& name, const uint8_t* data,
                                    uint32_t size) const {
    // Files are written as the user runs the tool: readable by all unless the
    // umask says otherwise.
    if (platform::ReplaceFileAt(fd_, name.c_str(), data, size, platform::Replacement{0666, false}))
        return "";
    return errno != 0 ? std::strerror(errno) : "nothing written";
}

} // namespace quorlend::tool
