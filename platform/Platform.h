#pragma once
// The project's own small platform layer: the few services of the host
// system that the module uses, with the semantics the formats code relies on.
// One backend per platform (platform/win32, platform/linux); everything above
// this header is the same code on both.
#include <cstdint>

namespace quorlend::platform {

// Handle of a movable memory block (HGLOBAL on Windows). Blocks handed to the
// host are of this kind; the host locks and frees them.
using MemoryHandle = void*;
// Handle of an open archive file; null when not open.
using FileHandle = void*;
// The host's window handle (HWND on Windows).
using WindowHandle = void*;

constexpr uint32_t InvalidFileSize = 0xFFFFFFFF;
constexpr uint32_t InvalidFilePosition = 0xFFFFFFFF;

// Movable memory. A block of 0 bytes can be allocated but not locked.
MemoryHandle AllocMovable(uint32_t size, bool zeroInit); // null on failure
void* LockMovable(MemoryHandle block);                   // null on failure
void UnlockMovable(MemoryHandle block);
uint32_t MovableLockCount(MemoryHandle block); // 0..255, as the low byte of GlobalFlags
uint32_t MovableSize(MemoryHandle block);
void FreeMovable(MemoryHandle block);

// The largest block either kind of memory gives: a 32-bit module has 2 GiB
// of address space, and every build refuses the same sizes, so that a size
// an archive wrapped past 2^31 is ResultNoMemory on every platform.
constexpr uint32_t LargestBlock = 0x7FFFFFFF;

// The Linux backend keeps up to KeptLargeBlocks freed fixed blocks of at
// least LargeBlockSize bytes for the next large allocation instead of giving
// them back (the Windows one keeps none): a program that bounds its memory
// counts them as its own.
constexpr uint32_t LargeBlockSize = uint32_t(2) << 20;
constexpr uint32_t KeptLargeBlocks = 2;

// Fixed memory for everything the module keeps or uses internally.
void* AllocFixed(uint32_t size, bool zeroInit); // null on failure
void FreeFixed(void* block);                    // accepts null

// Archive files: opened by path, read-only, shared for reading, existing only.
FileHandle OpenArchiveFile(const char* path); // null on failure
uint32_t ArchiveFileSize(FileHandle file);    // InvalidFileSize on failure
// Absolute seek; returns the position reached (InvalidFilePosition on failure).
uint32_t SeekArchiveFile(FileHandle file, uint32_t position);
// Returns how many bytes were delivered.
uint32_t ReadArchiveFile(FileHandle file, void* buffer, uint32_t count);
void CloseArchiveFile(FileHandle file);

// What tells the file at a path from another, or from itself rewritten, as
// the system keeps it beside the file: its size, the times of its last write
// and of its creation or last change, and where the platform gives them, its
// device and file number. Taken with one query, without opening or reading.
struct FileIdentity {
    uint64_t size = 0;
    uint64_t writeTime = 0;
    uint64_t changeTime = 0;
    uint64_t device = 0;
    uint64_t fileNumber = 0;
};
inline bool SameFileIdentity(const FileIdentity& a, const FileIdentity& b) {
    return a.size == b.size && a.writeTime == b.writeTime && a.changeTime == b.changeTime &&
           a.device == b.device && a.fileNumber == b.fileNumber;
}
bool QueryFileIdentity(const char* path, FileIdentity& identity); // false on failure

// Writes bytes[0..size) as the file `name` in `folder` (both WTF-8 on
// Windows; name has no separators): under a temporary name in that folder
// first, then renamed over any file of that name, so that the file appears
// whole or not at all and an existing link of that name is replaced, never
// followed. False, with nothing left behind, when the folder is empty or
// does not exist, or the file cannot be written. On Windows the file is
// opened by a literal full path ("\\?\..."), so the name on disk is `name`
// exactly: no trailing dot or space is dropped and no device is opened.
bool WriteFileIntoFolder(const char* folder, const char* name, const void* bytes, uint32_t size);

// The module's one lock. Storage is static and owned by the caller; it is
// initialised at module attach and deleted at detach.
struct LockStorage {
    alignas(16) unsigned char bytes[64];
};
void InitLock(LockStorage& lock);
void EnterLock(LockStorage& lock);
// Enters the lock when no other thread holds it; false, without waiting, when one does.
bool TryEnterLock(LockStorage& lock);
void LeaveLock(LockStorage& lock);
void DeleteLock(LockStorage& lock);

} // namespace quorlend::platform
