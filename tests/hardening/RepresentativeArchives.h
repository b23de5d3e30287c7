#pragma once
// One small archive per container kind, made by the project's own writers,
// with the forms each kind's members take. The sweeps, the stress and the
// fuzz seeds all start from these.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace quorlend::hardening {

struct RepresentativeArchive {
    std::string kind;     // "VAF", "BIN", ...
    std::string fileName; // as a host would see it, with the kind's extension
    std::vector<uint8_t> bytes;
    // BIN and VCT: members go through the LZW decoder, which reports an
    // output block it cannot have as ResultUnknownFormat, and delivers a DIFF
    // image unconverted when its BMP block cannot be had.
    bool lzwMembers = false;
};

// For test names and failure messages: the kind alone, not the bytes.
inline void PrintTo(const RepresentativeArchive& archive, std::ostream* out) {
    *out << archive.kind;
}

// An SMSSM picture member: the 8-byte header, one flag per block (0x80 an
// empty block; otherwise bits 5-4, 3-2, 1-0 give each component's residual
// width of 2, 4, 6 or 8 bits), then each coded block's 3 seeds and residual
// fields of 16, 32, 48 or 64 bytes, filled with a fixed pattern.
std::vector<uint8_t> SmssmPicture(uint8_t differenceFlag, uint16_t width, uint16_t height,
                                  uint8_t blocksAcross, uint8_t blocksDown,
                                  const std::vector<uint8_t>& flags);

// A DIFF image of 5 x 3 pixels of bitCount bits, every third pixel absent.
std::vector<uint8_t> SmallDiffImage(uint16_t bitCount);

// Kinds whose writers exist, in probe order.
std::vector<RepresentativeArchive> RepresentativeArchives();

// A one-member VAF archive, unlike any representative: what the cache holds
// before a call on a representative, so that a failed load can be told from
// a successful one.
RepresentativeArchive PreviousArchive();

} // namespace quorlend::hardening
