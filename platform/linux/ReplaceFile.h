#pragma once
// The one way files are written on Linux, by the module's extraction to a
// folder, its settings file and the tool alike: the file appears whole or
// not at all, and no link is ever followed to write it.
#include <cstdint>

namespace quorlend::platform {

struct Replacement {
    unsigned mode = 0644; // of the new file (before the umask)
    // The file is flushed to disk before the rename, and the folder after it.
    bool durable = false;
};

// What goes into a new file, written through its descriptor: false, errno
// saying why (0 when there is no system error to tell), stops the write.
class FileFiller {
public:
    virtual bool Fill(int fd) = 0;
    // Called once the file is complete (and flushed, when durable), just
    // before it takes the name: false (errno as for Fill) leaves the name
    // as it was.
    virtual bool Confirm() { return true; }

protected:
    ~FileFiller() = default;
};

// Writes what filler writes as the file `name` (no separators) in the folder
// open as folderFd: under a temporary name of its own in that folder, made
// new (so that nothing planted there is followed), then renamed over
// whatever file or link has the name. On every failure the temporary file is
// removed and false returned, errno saying why (0: a write wrote nothing).
bool ReplaceFileWith(int folderFd, const char* name, FileFiller& filler,
                     const Replacement& how = {});

// The same with bytes[0..size) as the file.
bool ReplaceFileAt(int folderFd, const char* name, const void* bytes, uint32_t size,
                   const Replacement& how = {});

// Writes bytes[0..size) at fd's position, again after an interrupted or short
// write. False when a write fails (errno says why) or writes nothing (errno
// is then 0).
bool WriteAll(int fd, const void* bytes, uint32_t size);

// How CopyFileRange moves the bytes: through the system's copy between
// files (copy_file_range, which the file system may do without moving
// them through memory, or share), or through a buffer of BufferedPiece
// bytes. The system's copy falls back to the buffer by itself where the
// system or the file system does not offer it.
enum class RangeCopy { System, Buffered };
constexpr uint32_t BufferedPiece = uint32_t(1) << 20;

// Copies size bytes at `from` of inFd to outFd's position, leaving inFd's
// position alone. False, errno saying why, when a read or write fails; false
// with errno 0 when inFd ends before the range does.
bool CopyFileRange(int outFd, int inFd, uint64_t from, uint64_t size, RangeCopy how);

} // namespace quorlend::platform
