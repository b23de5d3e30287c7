#pragma once
// The header of an LZW member stream: the decoded size it declares and where
// its first code starts. The one reading of it, for the decoder, the
// listing's peek and the containers' listings alike.
#include <cstdint>

namespace quorlend {

struct LzwHeader {
    uint32_t declaredSize = 0;
    uint32_t size = 0; // LzwPlainHeaderSize or LzwAcpHeaderSize: where the first code starts
};

// Reads the header from the first `available` bytes of a member's stored
// bytes, bounded by the caller to what the member (or the file) holds. The
// first four bytes "acp\0" mean the "acp" form, also when they are a plain
// size of 7365473. False, header untouched, when the bytes are too few for
// the header: fewer than 4, or "acp\0" without its 4 size bytes.
bool ParseLzwHeader(const uint8_t* bytes, uint32_t available, LzwHeader& header);

} // namespace quorlend
