#include "platform/linux/ReplaceFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace quorlend::platform {
namespace {

// Writes bytes[0..size), again after an interrupted or short write. False when
// a write fails (errno says why) or writes nothing (errno is then 0).
bool WriteWholeBuffer(int fd, const void* bytes, uint32_t size) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    for (uint32_t done = 0; done < size;) {
        const ssize_t wrote = ::write(fd, at + done, size_t(size - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote == 0)
            errno = 0;
        if (wrote <= 0)
            return false;
        done += uint32_t(wrote);
    }
    return true;
}

// The temporary file until it is renamed into place; removed on every other
// way out, with errno kept for the caller.
class TemporaryFile {
public:
    TemporaryFile(int folderFd, const char* name) : folderFd_(folderFd), name_(name) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!name_)
            return;
        const int saved = errno;
        ::unlinkat(folderFd_, name_, 0);
        errno = saved;
    }
    void Kept() { name_ = nullptr; }

private:
    int folderFd_;
    const char* name_;
};

} // namespace

bool ReplaceFileAt(int folderFd, const char* name, const void* bytes, uint32_t size,
                   const Replacement& how) {
    // Unique in this process; the process id makes it unique among runs that
    // write into the same folder at once.
    static std::atomic<uint32_t> serial{0};
    char temporary[64];
    std::snprintf(temporary, sizeof temporary, ".quorlend-%ld-%u.tmp", long(::getpid()),
                  unsigned(serial.fetch_add(1)));
    const int fd = ::openat(folderFd, temporary,
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, how.mode);
    if (fd < 0)
        return false;
    TemporaryFile cleanup(folderFd, temporary);
    bool complete = WriteWholeBuffer(fd, bytes, size) && (!how.durable || ::fsync(fd) == 0);
    if (!complete) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    if (::close(fd) != 0 || ::renameat(folderFd, temporary, folderFd, name) != 0)
        return false;
    cleanup.Kept();
    // Makes the rename itself durable; the file is complete either way.
    if (how.durable)
        ::fsync(folderFd);
    return true;
}

} // namespace quorlend::platform
