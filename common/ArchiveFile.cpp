/*
 * Wraps one platform handle and turns each platform answer into ResultOk or ResultReadError. Open
 * comes before any size, seek or read, and ReadAt chains SeekTo and ReadExact through the handle's
 * one file position, which moves even though these methods are const.
 */
#include "common/ArchiveFile.h"

namespace quorlend {

Result ArchiveFile::Open(const char* path) {
    Close();
    handle_ = platform::OpenArchiveFile(path);
    return handle_ ? ResultOk : ResultReadError;
}

Result ArchiveFile::OpenSized(const char* path, uint32_t& size) {
    Result result = Open(path);
    return result == ResultOk ? Size(size) : result;
}

void ArchiveFile::Close() {
    platform::CloseArchiveFile(handle_);
    handle_ = nullptr;
}

Result ArchiveFile::Size(uint32_t& size) const {
    uint32_t reported = platform::ArchiveFileSize(handle_);
    // On failure the caller's size keeps its old value.
    if (reported == platform::InvalidFileSize)
        return ResultReadError;
    size = reported;
    return ResultOk;
}

Result ArchiveFile::SeekTo(uint32_t position) const {
    return platform::SeekArchiveFile(handle_, position) == position ? ResultOk : ResultReadError;
}

Result ArchiveFile::ReadExact(void* buffer, uint32_t count) const {
    // A short read counts as a failure, though buffer may already be partly filled.
    return platform::ReadArchiveFile(handle_, buffer, count) == count ? ResultOk : ResultReadError;
}

Result ArchiveFile::ReadAt(uint32_t position, void* buffer, uint32_t count) const {
    Result result = SeekTo(position);
    return result == ResultOk ? ReadExact(buffer, count) : result;
}

} // namespace quorlend
