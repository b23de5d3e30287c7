#pragma once
// Member streams from plain bytes: greedy LZW that the module's decoder reads
// back to exactly the input. Each step takes the longest string the
// dictionary holds, found through a hash of (the prefix's place in the
// tables, byte), so encoding costs one table probe per input byte, and a
// probe need not wait for the one before it.
#include "common/ByteBuffer.h"
#include "common/Result.h"
#include "common/ScratchMemory.h"
#include "payload/LzwFormat.h"

#include <cstdint>

namespace quorlend {

enum class LzwHeaderForm : uint8_t {
    Plain, // the decoded size little-endian, codes from byte 4
    Acp,   // "acp", a zero byte and the size big-endian, codes from byte 8
};

// The last entry a block may define; the decoder ends at a definition due
// at LzwDictionaryEntries.
constexpr uint32_t LzwLastEntry = LzwDictionaryEntries - 1;

// A plain stream whose decoded size spells "acp\0" reads as the other form.
constexpr uint32_t LzwSizeReadAsAcp = AcpFormTag;

struct LzwEncoding {
    LzwHeaderForm form = LzwHeaderForm::Plain;
    // A block ends (with a reset) once it has defined this entry:
    // LzwFirstEntry..LzwLastEntry. Smaller dictionaries make more blocks.
    uint32_t lastEntry = LzwLastEntry;
    // Also end a block after this many codes (0: only when its dictionary is full).
    uint32_t codesPerBlock = 0;
    // New blocks by code 256 instead of 258 (both are resets mid-block).
    bool resetWith256 = false;
    // A reset and 256 after the last code, so that a reader that does not
    // count bytes stops there too. Without it the decoder stops when its
    // output is full.
    bool endMark = true;
};

// Whether a stream of this form can carry decodedSize bytes: the plain form
// cannot carry LzwSizeReadAsAcp.
bool LzwFormCarries(LzwHeaderForm form, uint32_t decodedSize);

// Takes a stream in pieces as it is written, for a caller that writes it
// out as it goes instead of holding it whole; false stops the encoding.
struct LzwSink {
    bool (*take)(void* context, const uint8_t* bytes, uint32_t count);
    void* context;
};

// The most bytes a sink is handed at once.
constexpr uint32_t LzwSinkPiece = 1u << 16;

class LzwEncoder {
public:
    // Appends the member stream of data[0..size) to `stored` (cleared first).
    // ResultUnknownFormat, nothing appended, when the form cannot carry the
    // size (LzwFormCarries) or the encoding is out of its ranges;
    // ResultNoMemory when the tables or the output cannot be had. The tables
    // are kept for the next member.
    Result Encode(const uint8_t* data, uint32_t size, const LzwEncoding& encoding,
                  ByteBuffer& stored);
    // The same stream handed to `sink` in pieces of at most LzwSinkPiece
    // bytes, through one piece of memory kept for the next member; also
    // ResultWriteError when the sink refuses a piece.
    Result Encode(const uint8_t* data, uint32_t size, const LzwEncoding& encoding,
                  const LzwSink& sink);

private:
    Result Write(const uint8_t* data, uint32_t size, const LzwEncoding& encoding,
                 ByteBuffer& stored, const LzwSink* sink);
    bool TakeTables();
    void StartBlock();

    // The dictionary's tables, in one block (LzwEncoder.cpp lays them out):
    // the entries of strings longer than two bytes by open addressing over
    // (the prefix's place, byte), their keys by code, the entries of the
    // two-byte strings by the pair, and the bits that say which of these the
    // block has defined, cleared at every block start.
    ScratchBlock tables_;
    ByteBuffer piece_; // the room of a stream handed to a sink
};

// One call with a fresh encoder, for a single member.
Result EncodeLzwMember(const uint8_t* data, uint32_t size, const LzwEncoding& encoding,
                       ByteBuffer& stored);

} // namespace quorlend
