#pragma once
// The most decoded bytes the codes of an LZW member stream can produce, from
// its stored size alone. A member that declares more is damaged: the decoder
// and the listing's peek refuse it before anything is allocated for it.
#include "payload/LzwFormat.h"

#include <cstdint>

namespace quorlend {

// The most codes behind the header: no code is narrower than 9 bits (the
// width only grows, through 257), and a code not stored whole is never read.
constexpr uint64_t LzwMostCodes(uint32_t storedSize, uint32_t headerSize) {
    if (storedSize < headerSize)
        return 0;
    return uint64_t(storedSize - headerSize) * 8 / LzwInitialWidth;
}

// The most bytes `codes` codes produce. Code i (from 1) spells its string
// through a chain of distinct entries, each defined by one of the codes 2 to
// i-1 (the stream's first code defines nothing), ending in a byte or in an
// entry never defined, which reads as prefix 0, suffix 0 (two bytes); a code
// at or above nextCode spells the previous code's string and one byte more.
// So code 1 gives 1 byte, code i >= 2 at most (i - 2) + 2 + 1 = i + 1, and
// none more than L = LzwLongestString (a longer chain is a cycle, which ends
// decoding). Resets, 256 and 257 give nothing. Summed, for c >= 1 codes:
//   c <= L - 1:  1 + (3 + 4 + ... + (c + 1))            = (c + 1)(c + 2)/2 - 2
//   c >= L - 1:  (L(L + 1)/2 - 2) + (c - (L - 1)) * L
// 9-bit codes reach it exactly while c <= 254: the first code 511 (not
// defined before the stream ends), then 259, 260, ..., each equal to
// nextCode (1, 3, 4, 5, ... bytes). Longer streams need codes above 511,
// which take 257 and wider codes, so they stay below it.
constexpr uint64_t LzwMostBytesFromCodes(uint64_t codes) {
    constexpr uint64_t longest = LzwLongestString;
    if (codes == 0)
        return 0;
    if (codes <= longest - 1)
        return (codes + 1) * (codes + 2) / 2 - 2;
    return longest * (longest + 1) / 2 - 2 + (codes - (longest - 1)) * longest;
}

static_assert(LzwMostBytesFromCodes(LzwMostCodes(0xFFFFFFFFu, LzwPlainHeaderSize)) <
                  (uint64_t(1) << 62),
              "the bound of the largest member stays well inside 64 bits");

// Whether the codes of a member of storedSize stored bytes, behind a header
// of headerSize bytes, can produce declaredSize decoded bytes.
constexpr bool LzwCodesCanProduce(uint32_t storedSize, uint32_t headerSize, uint32_t declaredSize) {
    return declaredSize <= LzwMostBytesFromCodes(LzwMostCodes(storedSize, headerSize));
}

} // namespace quorlend
