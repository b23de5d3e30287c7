#include "platform/linux/ReplaceFile.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <new>
#include <unistd.h>

namespace quorlend::platform {
namespace {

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

class BytesFiller final : public FileFiller {
public:
    BytesFiller(const void* bytes, uint32_t size) : bytes_(bytes), size_(size) {}
    bool Fill(int fd) override { return WriteAll(fd, bytes_, size_); }

private:
    const void* bytes_;
    uint32_t size_;
};

// The buffered copy: pieces of at most BufferedPiece bytes, read at their
// offsets and written in turn.
bool CopyThroughBuffer(int outFd, int inFd, uint64_t from, uint64_t size) {
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[BufferedPiece]);
    if (!buffer) {
        errno = ENOMEM;
        return false;
    }
    while (size > 0) {
        const size_t want = size_t(size < BufferedPiece ? size : BufferedPiece);
        const ssize_t got = ::pread(inFd, buffer.get(), want, off_t(from));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = 0; // the file ended first
            return false;
        }
        if (!WriteAll(outFd, buffer.get(), uint32_t(got)))
            return false;
        from += uint64_t(got);
        size -= uint64_t(got);
    }
    return true;
}

} // namespace

bool WriteAll(int fd, const void* bytes, uint32_t size) {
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

bool CopyFileRange(int outFd, int inFd, uint64_t from, uint64_t size, RangeCopy how) {
    if (from > uint64_t(INT64_MAX) || size > uint64_t(INT64_MAX) - from) {
        errno = EINVAL;
        return false;
    }
    while (how == RangeCopy::System && size > 0) {
        off64_t at = off64_t(from);
        const ssize_t copied = ::copy_file_range(inFd, &at, outFd, nullptr, size_t(size), 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied == 0) {
            errno = 0; // the file ended first
            return false;
        }
        if (copied < 0) {
            // Not offered between these files (an older system, another
            // file system, a file system that cannot): the buffer does it.
            if (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP ||
                errno == ENOTSUP || errno == EPERM || errno == ETXTBSY)
                break;
            return false;
        }
        from += uint64_t(copied);
        size -= uint64_t(copied);
    }
    return CopyThroughBuffer(outFd, inFd, from, size);
}

bool ReplaceFileAt(int folderFd, const char* name, const void* bytes, uint32_t size,
                   const Replacement& how) {
    BytesFiller filler(bytes, size);
    return ReplaceFileWith(folderFd, name, filler, how);
}

bool ReplaceFileWith(int folderFd, const char* name, FileFiller& filler, const Replacement& how) {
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
    bool complete = filler.Fill(fd) && (!how.durable || ::fsync(fd) == 0);
    if (!complete) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    if (::close(fd) != 0 || !filler.Confirm() ||
        ::renameat(folderFd, temporary, folderFd, name) != 0)
        return false;
    cleanup.Kept();
    // Makes the rename itself durable; the file is complete either way.
    if (how.durable)
        ::fsync(folderFd);
    return true;
}

} // namespace quorlend::platform
