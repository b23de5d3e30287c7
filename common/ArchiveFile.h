#pragma once
// An archive file opened as the module always opens one: by path, read-only,
// shared for reading, random access. Every seek is absolute and must land
// where asked; every read must deliver every byte asked for. The file is
// closed on every way out.
#include "common/Result.h"
#include "platform/Platform.h"

#include <cstdint>

namespace quorlend {

class ArchiveFile {
public:
    ArchiveFile() = default;
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;
    ~ArchiveFile() { Close(); }

    Result Open(const char* path);
    // Open, then Size: what every probe and index load starts with.
    Result OpenSized(const char* path, uint32_t& size);
    void Close();

    // The 32-bit size; ResultReadError when the platform reports failure.
    Result Size(uint32_t& size) const;
    Result SeekTo(uint32_t position) const;
    Result ReadExact(void* buffer, uint32_t count) const;
    Result ReadAt(uint32_t position, void* buffer, uint32_t count) const;

private:
    platform::FileHandle handle_ = nullptr;
};

} // namespace quorlend
