#pragma once
// Sizes of the two blocks whose length grows with an archive's member count;
// both must fit in 32 bits, or the archive is refused as too large.
#include "common/FileInfo.h"

#include <cstdint>

namespace quorlend {

// count entries of the index table.
constexpr bool IndexTableBytes(uint32_t count, uint32_t* bytes) {
    constexpr uint32_t entrySize = sizeof(ArchiveEntry);
    if (count > 0xFFFFFFFFu / entrySize)
        return false;
    *bytes = count * entrySize;
    return true;
}

// count member records of recordSize bytes and the end record of the
// listing block.
constexpr bool ListingBlockBytes(uint32_t count, uint32_t recordSize, uint32_t* bytes) {
    if (count >= 0xFFFFFFFFu / recordSize)
        return false;
    *bytes = (count + 1) * recordSize;
    return true;
}

} // namespace quorlend
