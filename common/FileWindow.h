#pragma once
// A window of an open archive file's bytes, read ahead in batches of up to
// Capacity bytes, for the probes: they walk a header and a directory field by
// field, and the window turns those walks into a few large reads. Every byte
// handed out lies inside the file's size; a walk that needs bytes past the
// end, or whose read fails, gets nothing, as a short read would give it.
#include "common/ArchiveFile.h"
#include "common/ScratchMemory.h"

#include <cstdint>

namespace quorlend {

class FileWindow {
public:
    // 1,024 directory records of the largest kind (40 bytes) in one read.
    static constexpr uint32_t Capacity = 40960;

    FileWindow(const ArchiveFile& file, uint32_t fileSize);
    FileWindow(const FileWindow&) = delete;
    FileWindow& operator=(const FileWindow&) = delete;

    uint32_t fileSize() const { return fileSize_; }
    // The count bytes at position (count at most Capacity), or null when the
    // file ends before them, a read fails, or the window has no memory.
    const uint8_t* Bytes(uint32_t position, uint32_t count);

private:
    const ArchiveFile& file_;
    uint32_t fileSize_;
    ScratchBlock buffer_; // min(fileSize, Capacity) bytes, made at the first read
    bool noMemory_ = false;
    uint32_t start_ = 0;  // file position of buffer_[0]
    uint32_t length_ = 0; // bytes of the file held, from start_
};

} // namespace quorlend
