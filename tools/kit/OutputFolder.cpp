#include "tools/kit/OutputFolder.h"

#include "platform/linux/WriteAll.h"

#include <atomic>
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

// Unique in this process; the process id makes it unique among runs that
// write into the same folder at once.
std::string TemporaryName() {
    static std::atomic<uint32_t> serial{0};
    return ".quorlend-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".part";
}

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
    if (::mkdirat(parent.fd_, name.c_str(), 0777) != 0 && errno != EEXIST)
        return std::strerror(errno);
    const int fd = ::openat(parent.fd_, name.c_str(), FolderFlags | O_NOFOLLOW);
    if (fd < 0) {
        struct stat status;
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
    const std::string temporary = TemporaryName();
    const int fd = ::openat(fd_, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return std::strerror(errno);
    std::string why;
    if (!platform::WriteWholeBuffer(fd, data, size))
        why = errno != 0 ? std::strerror(errno) : "nothing written";
    if (::close(fd) != 0 && why.empty())
        why = std::strerror(errno);
    if (why.empty() && ::renameat(fd_, temporary.c_str(), fd_, name.c_str()) != 0)
        why = std::strerror(errno);
    if (!why.empty())
        ::unlinkat(fd_, temporary.c_str(), 0);
    return why;
}

} // namespace quorlend::tool
