#pragma once
// LZW member streams for fixtures: the library's greedy encoder with the
// vector-in, vector-out shape the tests use (and a header that may lie about
// the size), and a writer that places hand-chosen codes (256, 257 and 258
// wherever a test wants them).
#include "payload/LzwEncoder.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorlend::testing {

using Bytes = std::vector<uint8_t>;

// Codes MSB first behind a plain or "acp" header.
class LzwCodeWriter {
public:
    // The plain header holds the decoded size little-endian; the "acp" one is
    // "acp", a zero byte and the size big-endian.
    LzwCodeWriter(uint32_t decodedSize, bool acpForm);
    // Appends a code of `width` bits (1..32).
    LzwCodeWriter& Code(uint32_t value, uint32_t width);
    // Several codes of one width.
    LzwCodeWriter& Codes(std::initializer_list<uint32_t> values, uint32_t width);
    // The stored bytes, the last byte padded with zero bits.
    Bytes Finish() const;

private:
    Bytes bytes_;
    uint64_t pending_ = 0;
    uint32_t pendingBits_ = 0;
};

struct LzwEncodeOptions {
    bool acpForm = false;
    std::optional<uint32_t> declaredSize; // default: the data's size
    uint32_t maxCode = LzwLastEntry;      // the last entry a block may define
    uint32_t resetEveryCodes = 0;         // also start a new block after this many codes
    bool resetWith256 = false;            // new blocks by 256 instead of 258
    bool endMark = true;                  // a reset and 256 after the last code
};

// The library's greedy LZW (payload/LzwEncoder.h); throws when it refuses.
Bytes LzwEncode(const Bytes& data, const LzwEncodeOptions& options = {});

} // namespace quorlend::testing
