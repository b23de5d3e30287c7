#pragma once
// The code loop shared by a whole-member decode and the listing's peek. It
// produces exactly the bytes of the classic prefix-chain-and-stack decoder,
// but copies most strings from where they already stand in the output.
#include "payload/LzwBitReader.h"
#include "payload/LzwFormat.h"

#include <cstdint>

namespace quorlend {

// One dictionary entry: where its string stands in the output, when it does
// (most entries), and the code its string extends. A prefix of 35023 or more
// is kept as 35023: a chain reaching it ends decoding all the same. The last
// byte of a string that stands in the output is read from there; only
// entries of length 0 keep it in the suffix table. Entries 0-255 hold a place
// where that byte stands once it has been written (length 1), until then
// length 0; entries 256-258 always length 0.
struct LzwEntry {
    uint32_t start;  // output offset of the string
    uint16_t length; // its length, 1..LzwLongestString; 0: spell it from the chain
    uint16_t prefix; // 0..LzwDictionaryEntries
};
static_assert(sizeof(LzwEntry) == 8, "an entry is one 64-bit word");
static_assert(LzwLongestString <= 0xFFFF && LzwDictionaryEntries <= 0xFFFF,
              "lengths and prefixes fit 16 bits");

// Work areas lent to the expander. Entry `code` lives at index `code` of
// each table (entries 0-255 describe the byte codes); codes at or above
// entryCount are never defined.
struct LzwWorkAreas {
    LzwEntry* entries;
    uint8_t* suffixes;   // the last byte of each entry of length 0
    uint32_t entryCount; // LzwDictionaryEntries, or enough for a short output
    uint8_t* stack;      // holds one string, last byte first, for chains walked
    uint32_t stackSize;
};

// How a whole-member decode lays the tables into its two work areas.
constexpr uint32_t LzwEntriesBytes = LzwDictionaryEntries * uint32_t(sizeof(LzwEntry));
static_assert(LzwEntriesBytes + LzwDictionaryEntries <= LzwWorkAreaSize,
              "the dictionary area holds the entries and the suffixes");

class LzwExpander {
public:
    void Start(const LzwWorkAreas& areas, const uint8_t* window, uint32_t next, uint32_t end,
               StoredByteSource* source);

    bool ReadBits(uint32_t count, uint32_t& value) { return reader_.Read(count, value); }

    // Decodes codes into output[0..size), once after Start, and sets every
    // byte the codes do not produce to zero (output need not be cleared
    // before). Returns how many bytes the codes produced.
    uint32_t Run(uint8_t* output, uint32_t size);

private:
    LzwBitReader reader_;
    LzwWorkAreas areas_{};
    uint32_t nextCode_ = LzwFirstEntry;    // 259..entryCount: next entry to define
    uint32_t codeWidth_ = LzwInitialWidth; // 9..32
};

} // namespace quorlend
