#include "payload/LzwExpander.h"

#include "common/Check.h"

#include <cstring>

namespace quorlend {
namespace {

constexpr uint32_t CopyChunk = 16;

// The strings of the codes 0-255, so that a byte code takes the same path as
// a dictionary code (entry c is {c, 1} with this as its source); the tail
// lets a chunked copy read past the last byte.
struct ByteStrings {
    uint8_t bytes[256 + CopyChunk];
    constexpr ByteStrings() : bytes() {
        for (uint32_t i = 0; i < 256; ++i)
            bytes[i] = uint8_t(i);
    }
};
constexpr ByteStrings byteStrings{};

// Copies a string (from the output, ending at or before `position`, or from
// byteStrings) to `position`, as much as fits before `size`. Copies go in
// 16-byte chunks where the block has room for them; the last chunk may write
// a few bytes past the string, which later strings overwrite and Run clears
// behind the last one.
inline void CopyString(uint8_t* output, uint32_t& position, const uint8_t* from, uint32_t length,
                       uint32_t size) {
    uint32_t room = size - position;
    uint32_t count = length < room ? length : room;
    uint32_t rounded = (count + CopyChunk - 1) & ~(CopyChunk - 1);
    if (rounded <= room) {
        uint8_t chunk[CopyChunk];
        for (uint32_t done = 0; done < count; done += CopyChunk) {
            std::memcpy(chunk, from + done, CopyChunk);
            std::memcpy(output + position + done, chunk, CopyChunk);
        }
    } else {
        std::memcpy(output + position, from, count);
    }
    position += count;
}

} // namespace

void LzwExpander::Start(const LzwWorkAreas& areas, const uint8_t* window, uint32_t next,
                        uint32_t end, StoredByteSource* source) {
    QUORLEND_CHECK(areas.entryCount >= LzwFirstEntry && areas.entryCount <= LzwDictionaryEntries);
    areas_ = areas;
    for (uint32_t byte = 0; byte < 256; ++byte)
        areas_.entries[byte] = LzwEntry{byte, 1, 0};
    reader_.Start(window, next, end, source);
    everDefined_ = LzwFirstEntry;
    ResetDictionary();
}

namespace {

struct Walked {
    bool spelled;      // false: a code beyond the dictionary, or a cycle
    uint32_t position; // output position after the string
    uint32_t length;   // the whole string's length
    uint8_t firstByte; // its first byte
    bool settled;      // the chain met only entries of the current block
};

// Spells the string of `code` through its prefix chain onto the stack, last
// byte first, then pops it into the output. With appendFirstByte (a code not
// yet defined) the string is that of `code` followed by firstByte. Entries
// never defined read as prefix 0, suffix 0. Nothing is written for a chain
// that reaches a code beyond the dictionary or does not end within the stack
// (a cycle: a chain without one is at most LzwLongestString long). A chain
// through an entry this block has yet to define is not settled: it spells
// something else once that entry is defined. Values in and out, so that the
// caller's state stays in registers.
Walked WalkChain(const LzwWorkAreas& areas, uint32_t nextCode, uint32_t everDefined, uint32_t code,
                 bool appendFirstByte, uint8_t firstByte, uint8_t* output, uint32_t position,
                 uint32_t size) {
    uint8_t* stack = areas.stack;
    uint32_t depth = 0;
    bool settled = true;
    if (appendFirstByte)
        stack[depth++] = firstByte;
    while (code >= 256) {
        if (code >= LzwDictionaryEntries || depth == areas.stackSize)
            return Walked{false, position, 0, 0, false};
        if (code >= nextCode)
            settled = false;
        if (code < LzwFirstEntry || code >= everDefined) {
            stack[depth++] = 0;
            code = 0;
        } else {
            stack[depth++] = areas.suffixes[code];
            code = areas.entries[code].prefix;
        }
    }
    if (depth == areas.stackSize)
        return Walked{false, position, 0, 0, false};
    stack[depth++] = uint8_t(code);
    Walked walked{true, position, depth, uint8_t(code), settled};
    while (depth > 0 && walked.position < size)
        output[walked.position++] = stack[--depth];
    return walked;
}

} // namespace

uint32_t LzwExpander::Run(uint8_t* output, uint32_t size) {
    // A short output defines at most `size` entries, so a small table serves.
    QUORLEND_CHECK(areas_.entryCount == LzwDictionaryEntries ||
                   size < areas_.entryCount - LzwFirstEntry);
    QUORLEND_CHECK(areas_.stackSize >= LzwLongestString ||
                   areas_.stackSize >= areas_.entryCount - LzwFirstEntry + 3);
    // The whole state in locals: stores into the output (bytes, which may
    // alias anything) would otherwise force it back to memory at every code.
    LzwBitReader reader = reader_;
    const LzwWorkAreas areas = areas_;
    LzwEntry* const entries = areas.entries;
    uint32_t nextCode = nextCode_;       // 259..entryCount
    uint32_t codeWidth = codeWidth_;     // 9..32
    uint32_t everDefined = everDefined_; // entries [259, everDefined) were defined once
    uint32_t position = 0;
    bool stopped = false;

    while (!stopped && position < size) {
        // Block start: the dictionary's reset.
        nextCode = LzwFirstEntry;
        codeWidth = LzwInitialWidth;
        uint32_t code = 0;
        if (!reader.Read(codeWidth, code) || code == LzwStopCode)
            break;
        // A block's first code is written by its low eight bits, whatever it is.
        output[position] = uint8_t(code);
        uint8_t firstByte = uint8_t(code); // first byte of the previous code's string
        uint32_t previous = code;
        uint32_t previousStart = position;
        uint32_t previousLength = 1;
        bool previousInOutput = code < 256; // its chain spells, for good, what stands there
        ++position;

        while (position < size) {
            if (!reader.Read(codeWidth, code)) {
                stopped = true;
                break;
            }
            if (code == LzwWidenCode) {
                if (codeWidth == LzwMaxWidth) {
                    stopped = true;
                    break;
                }
                ++codeWidth;
                continue;
            }
            if (code == LzwStopCode || code == LzwResetCode)
                break;

            const uint32_t start = position;
            uint32_t length = 1;
            uint8_t newFirstByte = 0;
            bool inOutput = true;
            if (code < nextCode) {
                const LzwEntry entry = entries[code];
                if (entry.length != 0) {
                    const uint8_t* from = (code < 256 ? byteStrings.bytes : output) + entry.start;
                    length = entry.length;
                    newFirstByte = *from;
                    CopyString(output, position, from, length, size);
                } else {
                    Walked walked = WalkChain(areas, nextCode, everDefined, code, false, 0, output,
                                              position, size);
                    if (!walked.spelled) {
                        stopped = true;
                        break;
                    }
                    position = walked.position;
                    length = walked.length;
                    newFirstByte = walked.firstByte;
                    inOutput = walked.settled;
                }
            } else {
                // Not yet defined: the previous string and its first byte.
                if (previousInOutput) {
                    length = previousLength + 1;
                    newFirstByte = output[previousStart];
                    CopyString(output, position, output + previousStart, previousLength, size);
                    if (position < size)
                        output[position++] = firstByte;
                } else {
                    Walked walked = WalkChain(areas, nextCode, everDefined, previous, true,
                                              firstByte, output, position, size);
                    if (!walked.spelled) {
                        stopped = true;
                        break;
                    }
                    position = walked.position;
                    length = walked.length;
                    newFirstByte = walked.firstByte;
                    inOutput = walked.settled;
                }
                // Its own chain spells that only when it is the entry defined now.
                inOutput = inOutput && code == nextCode && newFirstByte == firstByte;
            }

            if (nextCode == areas.entryCount) {
                stopped = true;
                break;
            }
            entries[nextCode] = LzwEntry{
                previousStart, uint16_t(previousInOutput ? previousLength + 1 : 0),
                uint16_t(previous < LzwDictionaryEntries ? previous : LzwDictionaryEntries)};
            areas.suffixes[nextCode] = newFirstByte;
            ++nextCode;
            if (nextCode > everDefined)
                everDefined = nextCode;

            previous = code;
            previousStart = start;
            previousLength = length;
            previousInOutput = inOutput;
            firstByte = newFirstByte;
        }
    }

    reader_ = reader;
    nextCode_ = nextCode;
    codeWidth_ = codeWidth;
    everDefined_ = everDefined;
    // Clear what chunked copies left behind the last string.
    uint32_t room = size - position;
    std::memset(output + position, 0, room < CopyChunk ? room : CopyChunk);
    return position;
}

} // namespace quorlend
