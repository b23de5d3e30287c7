// Archive files for Linux: read-only, by path, regular files only, with the
// 32-bit size, absolute seeks and counted reads of the Windows file calls.
#include "platform/BackendHooks.h"
#include "platform/Platform.h"
#include "platform/linux/ReplaceFile.h"

#include <cerrno>
#include <cstdint>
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
    // The hook is asked first, so a call with a null path is still counted.
    if (faults::Inject(Operation::Open) || !path)
        return nullptr;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    // A directory can be opened read-only too, so the type has to be checked. It is asked of the
    // descriptor, not the path, so the answer is about the file actually opened.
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
    // Seeking past the end succeeds and returns the position asked for; a read from there then
    // delivers 0 bytes.
    off_t reached = ::lseek(DescriptorOf(file), off_t(position), SEEK_SET);
    return reached < 0 ? InvalidFilePosition : uint32_t(uint64_t(reached));
}

uint32_t ReadArchiveFile(FileHandle file, void* buffer, uint32_t count) {
    if (faults::Inject(Operation::Read)) {
        // A short read lowers the count by one and then reads normally: 16 asked gives at most 15.
        // A count of 0 has to leave here, since subtracting one would wrap it to 0xFFFFFFFF.
        if (!faults::InjectShortRead() || count == 0)
            return 0;
        count -= 1;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    uint32_t delivered = 0;
    // One read may deliver less than asked, so reading goes on until the count is met. An
    // interrupted call is repeated; end of file or an error stops the loop, and the caller sees
    // only the smaller count.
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

// Symbolic links are followed, so the identity is that of the target. On failure identity is left
// untouched.
bool QueryFileIdentity(const char* path, FileIdentity& identity) {
    if (faults::Inject(Operation::Identity) || !path)
        return false;
    struct stat info;
    if (::stat(path, &info) != 0)
        return false;
    identity.size = uint64_t(info.st_size);
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    identity.writeTime =
        uint64_t(info.st_mtim.tv_sec) * 1000000000u + uint64_t(info.st_mtim.tv_nsec);
    // The change time also moves when a program sets the write time back, so such a rewrite still
    // shows.
    identity.changeTime =
        uint64_t(info.st_ctim.tv_sec) * 1000000000u + uint64_t(info.st_ctim.tv_nsec);
    identity.device = uint64_t(info.st_dev);
    identity.fileNumber = uint64_t(info.st_ino);
    return true;
}

bool WriteFileIntoFolder(const char* folder, const char* name, const void* bytes, uint32_t size) {
    // An empty folder would be the current one.
    if (!folder || !name || folder[0] == '\0')
        return false;
    const int folderFd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    // The folder's descriptor must stay open until this returns.
    const bool written = ReplaceFileAt(folderFd, name, bytes, size);
    ::close(folderFd);
    return written;
}

} // namespace quorlend::platform
