#pragma once
// The fixed quantities of an LZW member stream and of its decoder's work areas.
#include <cstdint>

namespace quorlend {

// The first four stored bytes "acp\0", read little-endian: the "acp" form,
// whose decoded size follows big-endian and whose first code starts at byte 8.
constexpr uint32_t AcpFormTag = 0x00706361;
constexpr uint32_t LzwPlainHeaderSize = 4;
constexpr uint32_t LzwAcpHeaderSize = 8;

constexpr uint32_t LzwStopCode = 256;  // first code of a block: end; elsewhere a reset
constexpr uint32_t LzwWidenCode = 257; // following codes are one bit wider
constexpr uint32_t LzwResetCode = 258; // new block (not special as a block's first code)
constexpr uint32_t LzwFirstEntry = 259;

constexpr uint32_t LzwInitialWidth = 9;
constexpr uint32_t LzwMaxWidth = 32; // a 257 at this width ends decoding

// Codes 0..35022; entries 259..35022 can be defined. A definition due at
// 35023 ends decoding instead.
constexpr uint32_t LzwDictionaryEntries = 35023;
constexpr uint32_t LzwWorkAreaSize = 420276; // each of the dictionary and the decode stack

// The longest string a chain without a cycle can spell: every definable entry
// once, the byte that ends the chain, the zero entry's suffix on the way to it
// (an entry never defined reads as prefix 0, suffix 0), and the first byte put
// at the bottom for a code not yet defined.
constexpr uint32_t LzwLongestString = (LzwDictionaryEntries - LzwFirstEntry) + 3;
static_assert(LzwLongestString <= LzwWorkAreaSize, "the decode stack holds every string");

} // namespace quorlend
