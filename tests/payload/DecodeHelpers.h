#pragma once
// Runs the module's decoders on stored bytes held by a test.
#include "common/Result.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorlend::testing {

using Bytes = std::vector<uint8_t>;

// The expander alone, over the bytes in memory: the block DecodeMember would
// fill before any DIFF step, or nothing when no block comes out, without the
// check of the declared size against what the codes can produce (the oracle's
// OracleDecode likewise). produced, when given, gets how many bytes the codes
// produced.
std::optional<Bytes> FastDecode(const Bytes& stored, uint32_t cap, uint32_t* produced = nullptr);

struct Decoded {
    Result result;
    std::optional<Bytes> bytes; // the delivered block, when one was delivered
};

// Puts the stored bytes at a few bytes' offset into a file of their own and
// runs DecodeMember (which converts DIFF images) or PeekMember on them.
Decoded DecodeThroughFile(const Bytes& stored, uint32_t cap);
Decoded PeekThroughFile(const Bytes& stored, uint32_t cap);

// Inputs for round trips, made by the tests: prose of a few sizes, which
// compresses, and program-like bytes, which do not; the largest fill the
// dictionary many times over.
struct Sample {
    const char* name;
    bool text;
    Bytes bytes;
};
std::vector<Sample> RoundTripSamples();

} // namespace quorlend::testing
