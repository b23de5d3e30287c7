#include "tools/kit/ReadableFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlend::tool {

// Opened without blocking, so that a FIFO does not stop the tool.
std::string WhyNotReadable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat status;
    std::string why;
    if (::fstat(fd, &status) != 0)
        why = std::strerror(errno);
    else if (S_ISDIR(status.st_mode))
        why = std::strerror(EISDIR);
    else if (!S_ISREG(status.st_mode))
        why = "not a regular file";
    ::close(fd);
    return why;
}

} // namespace quorlend::tool
