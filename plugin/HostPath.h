#pragma once
// An archive path as a host passed it, in the one form the module keeps and
// compares: on Windows the path's UTF-16 units as WTF-8 (platform/Wtf8.h), so
// that an ANSI path and a wide path naming the same file are the same
// archive to the cache; elsewhere the 8-bit path as it is.
#include "common/ArchivePath.h"
#include "common/ScratchMemory.h"

#include <cstdint>

namespace quorlend {

class HostPath {
public:
    HostPath() = default;
    HostPath(const HostPath&) = delete;
    HostPath& operator=(const HostPath&) = delete;

    // An ANSI path, read as the ANSI file calls read it. False when it cannot
    // be held (memory for a path longer than people use) or is null.
    bool FromAnsi(const char* path);
#if defined(_WIN32)
    // A wide path. False as for FromAnsi.
    bool FromWide(const uint16_t* path);
#endif
    const PathChar* get() const {
        return path_;
    }

private:
    const PathChar* path_ = nullptr;
#if defined(_WIN32)
    bool Hold(const uint16_t* units, uint32_t count);

    // Paths people use are held here; longer ones in scratch memory.
    static constexpr uint32_t InlineUnits = 1024;
    static constexpr uint32_t InlineBytes = 3 * InlineUnits + 1; // 3 bytes per unit at most
    char inline_[InlineBytes];
    ScratchBlock heap_;
#endif
};

} // namespace quorlend
