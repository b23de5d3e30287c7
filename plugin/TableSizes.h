#pragma once
// The size of the listing block, which grows with an archive's member count;
// it must fit in 32 bits, or the archive is refused as too large.
#include "common/FileInfo.h"

#include <cstdint>

namespace quorlend {

// count member records of recordSize bytes and the end record of the
// listing block.
constexpr bool ListingBlockBytes(uint32_t count, uint32_t recordSize, uint32_t* bytes) {
    if (count >= 0xFFFFFFFFu / recordSize)
        return false;
    *bytes = (count + 1) * recordSize;
    return true;
}

} // namespace quorlend
