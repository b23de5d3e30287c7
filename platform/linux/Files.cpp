// Archive files for Linux: read-only, by path, regular files only, with the
// 32-bit size, absolute seeks and counted reads of the Windows file calls.
#include "platform/BackendHooks.h"
#include "platform/Platform.h"
#include "platform/linux/WriteAll.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlend::platform {
namespace {

using faults::Operation;

// The descriptor is stored biased by one so that descriptor 0 is not null.
int DescriptorOf(FileHandle file) {
    return int(reinterpret_cast<intptr_t>(file)) - 1;
}

} // namespace

FileHandle OpenArchiveFile(const char* path) {
    if (faults::Inject(Operation::Open) || !path)
        return nullptr;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    faults::CountFile(+1);
    return reinterpret_cast<FileHandle>(intptr_t(fd) + 1);
}

uint32_t ArchiveFileSize(FileHandle file) {
    if (faults::Inject(Operation::SizeQuery))
        return InvalidFileSize;
    struct stat info;
    if (::fstat(DescriptorOf(file), &info) != 0)
        return InvalidFileSize;
    // Like GetFileSize without its high part: the low 32 bits.
    return uint32_t(uint64_t(info.st_size));
}

uint32_t SeekArchiveFile(FileHandle file, uint32_t position) {
    if (faults::Inject(Operation::Seek))
        return InvalidFilePosition;
    off_t reached = ::lseek(DescriptorOf(file), off_t(position), SEEK_SET);
    return reached < 0 ? InvalidFilePosition : uint32_t(uint64_t(reached));
}

uint32_t ReadArchiveFile(FileHandle file, void* buffer, uint32_t count) {
    if (faults::Inject(Operation::Read)) {
        if (!faults::InjectShortRead() || count == 0)
            return 0;
        count -= 1;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    uint32_t delivered = 0;
    while (delivered < count) {
        ssize_t got = ::read(DescriptorOf(file), out + delivered, size_t(count - delivered));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        delivered += uint32_t(got);
    }
    return delivered;
}

void CloseArchiveFile(FileHandle file) {
    if (!file)
        return;
    ::close(DescriptorOf(file));
    faults::CountFile(-1);
}

bool QueryFileIdentity(const char* path, FileIdentity& identity) {
    if (faults::Inject(Operation::Identity) || !path)
        return false;
    struct stat info;
    if (::stat(path, &info) != 0)
        return false;
    identity.size = uint64_t(info.st_size);
    identity.writeTime =
        uint64_t(info.st_mtim.tv_sec) * 1000000000u + uint64_t(info.st_mtim.tv_nsec);
    identity.changeTime =
        uint64_t(info.st_ctim.tv_sec) * 1000000000u + uint64_t(info.st_ctim.tv_nsec);
    identity.device = uint64_t(info.st_dev);
    identity.fileNumber = uint64_t(info.st_ino);
    return true;
}

namespace {

// folder + "/" + name in a block of malloc'd memory; null when out of memory.
char* JoinPath(const char* folder, const char* name) {
    const size_t folderLength = std::strlen(folder), nameLength = std::strlen(name);
    char* path = static_cast<char*>(std::malloc(folderLength + nameLength + 2));
    if (!path)
        return nullptr;
    std::memcpy(path, folder, folderLength);
    size_t at = folderLength;
    if (at == 0 || path[at - 1] != '/')
        path[at++] = '/';
    std::memcpy(path + at, name, nameLength + 1);
    return path;
}

} // namespace

bool WriteFileIntoFolder(const char* folder, const char* name, const void* bytes, uint32_t size) {
    static std::atomic<uint32_t> serial{0};
    // An empty folder would join to a path from the root.
    if (!folder || !name || folder[0] == '\0')
        return false;
    char temporaryName[64];
    std::snprintf(temporaryName, sizeof temporaryName, ".quorlend-%ld-%u.tmp", long(::getpid()),
                  unsigned(serial.fetch_add(1)));
    char* temporary = JoinPath(folder, temporaryName);
    char* final = JoinPath(folder, name);
    bool written = false;
    if (temporary && final) {
        int fd = ::open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            bool complete = WriteWholeBuffer(fd, bytes, size);
            complete = ::close(fd) == 0 && complete;
            written = complete && ::rename(temporary, final) == 0;
            if (!written)
                ::unlink(temporary);
        }
    }
    std::free(temporary);
    std::free(final);
    return written;
}

} // namespace quorlend::platform
