#pragma once
// The code loop shared by a whole-member decode and the listing's peek. It
// produces exactly the bytes of the classic prefix-chain-and-stack decoder,
// but copies most strings from where they already stand in the output.
#include "payload/LzwBitReader.h"
#include "payload/LzwFormat.h"

#include <cstdint>

namespace quorlend {

// One dictionary entry: the prefix chain that defines the string, and where
// that same string stands in the output when it does (most entries).
struct LzwEntry {
    uint32_t prefix;          // the code this string extends: any 32-bit value
    uint32_t start;           // output offset of the string, or NotInOutput
    uint32_t lengthAndSuffix; // string length (bits 0..23, valid with start) | suffix << 24
};
constexpr uint32_t NotInOutput = 0xFFFFFFFF;
static_assert(sizeof(LzwEntry) * LzwDictionaryEntries == LzwWorkAreaSize,
              "the dictionary work area holds every entry");

// Work areas lent to the expander. Entry `code` lives at entries[code];
// codes at or above entryCount are never defined.
struct LzwWorkAreas {
    LzwEntry* entries;
    uint32_t entryCount; // LzwDictionaryEntries, or enough for a short output
    uint8_t* stack;      // holds one string, last byte first, for chains walked
    uint32_t stackSize;
};

class LzwExpander {
public:
    void Start(const LzwWorkAreas& areas, const uint8_t* window, uint32_t next, uint32_t end,
               StoredByteSource* source);

    void ResetDictionary() {
        nextCode_ = LzwFirstEntry;
        codeWidth_ = LzwInitialWidth;
    }
    bool ReadBits(uint32_t count, uint32_t& value) { return reader_.Read(count, value); }

    // Decodes codes into output[0..size), which must be zero; bytes the codes
    // do not produce stay zero. Returns how many bytes they produced.
    uint32_t Run(uint8_t* output, uint32_t size);

private:
    bool WalkChain(uint32_t code, bool appendFirstByte, uint8_t firstByte, uint8_t* output,
                   uint32_t& position, uint32_t size, uint32_t& length, uint8_t& newFirstByte,
                   bool& settled);
    uint32_t Finish(uint8_t* output, uint32_t position, uint32_t size);

    LzwBitReader reader_;
    LzwWorkAreas areas_{};
    uint32_t nextCode_ = LzwFirstEntry;    // 259..entryCount: next entry to define
    uint32_t codeWidth_ = LzwInitialWidth; // 9..32
    uint32_t everDefined_ = LzwFirstEntry; // entries [259, everDefined_) were defined once
};

} // namespace quorlend
