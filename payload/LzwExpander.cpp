#include "payload/LzwExpander.h"

#include "common/Check.h"

#include <cstring>

namespace quorlend {
namespace {

constexpr uint32_t CopyChunk = 16;

// Copies a string that ends at or before `position` to `position`, as much as
// fits before `size`. Short copies go in 16-byte chunks that may write a few
// bytes past the string; later strings overwrite them, and Finish clears what
// is left behind the last one.
inline void CopyString(uint8_t* output, uint32_t& position, uint32_t from, uint32_t length,
                       uint32_t size) {
    uint32_t room = size - position;
    uint32_t count = length < room ? length : room;
    uint32_t rounded = (count + CopyChunk - 1) & ~(CopyChunk - 1);
    if (rounded <= room) {
        uint8_t chunk[CopyChunk];
        for (uint32_t done = 0; done < count; done += CopyChunk) {
            std::memcpy(chunk, output + from + done, CopyChunk);
            std::memcpy(output + position + done, chunk, CopyChunk);
        }
    } else {
        std::memcpy(output + position, output + from, count);
    }
    position += count;
}

} // namespace

void LzwExpander::Start(const LzwWorkAreas& areas, const uint8_t* window, uint32_t next,
                        uint32_t end, StoredByteSource* source) {
    QUORLEND_CHECK(areas.entryCount >= LzwFirstEntry && areas.entryCount <= LzwDictionaryEntries);
    areas_ = areas;
    reader_.Start(window, next, end, source);
    everDefined_ = LzwFirstEntry;
    ResetDictionary();
}

uint32_t LzwExpander::Finish(uint8_t* output, uint32_t position, uint32_t size) {
    uint32_t room = size - position;
    std::memset(output + position, 0, room < CopyChunk ? room : CopyChunk);
    return position;
}

// Spells the string of `code` through its prefix chain onto the stack, last
// byte first, then pops it into the output. With appendFirstByte (a code not
// yet defined) the string is that of `code` followed by firstByte. Entries
// never defined read as prefix 0, suffix 0. False, with nothing written, for
// a chain that reaches a code beyond the dictionary or does not end within
// the stack (a cycle: a chain without one is at most LzwLongestString long).
// `settled` tells whether the chain met only entries of the current block: a
// chain through an entry this block has yet to define spells something else
// once that entry is defined.
bool LzwExpander::WalkChain(uint32_t code, bool appendFirstByte, uint8_t firstByte, uint8_t* output,
                            uint32_t& position, uint32_t size, uint32_t& length,
                            uint8_t& newFirstByte, bool& settled) {
    uint8_t* stack = areas_.stack;
    uint32_t depth = 0;
    settled = true;
    if (appendFirstByte)
        stack[depth++] = firstByte;
    while (code >= 256) {
        if (code >= LzwDictionaryEntries || depth == areas_.stackSize)
            return false;
        if (code >= nextCode_)
            settled = false;
        if (code < LzwFirstEntry || code >= everDefined_) {
            stack[depth++] = 0;
            code = 0;
        } else {
            const LzwEntry& entry = areas_.entries[code];
            stack[depth++] = uint8_t(entry.lengthAndSuffix >> 24);
            code = entry.prefix;
        }
    }
    if (depth == areas_.stackSize)
        return false;
    stack[depth++] = uint8_t(code);
    newFirstByte = uint8_t(code);
    length = depth;
    while (depth > 0 && position < size)
        output[position++] = stack[--depth];
    return true;
}

uint32_t LzwExpander::Run(uint8_t* output, uint32_t size) {
    // A short output defines at most `size` entries, so a small table serves.
    QUORLEND_CHECK(areas_.entryCount == LzwDictionaryEntries ||
                   size < areas_.entryCount - LzwFirstEntry);
    QUORLEND_CHECK(areas_.stackSize >= LzwLongestString ||
                   areas_.stackSize >= areas_.entryCount - LzwFirstEntry + 3);
    LzwEntry* entries = areas_.entries;
    const uint32_t entryLimit = areas_.entryCount;
    uint32_t position = 0;

    while (position < size) {
        ResetDictionary();
        uint32_t code = 0;
        if (!reader_.Read(codeWidth_, code) || code == LzwStopCode)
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
            if (!reader_.Read(codeWidth_, code))
                return Finish(output, position, size);
            if (code == LzwWidenCode) {
                if (codeWidth_ == LzwMaxWidth)
                    return Finish(output, position, size);
                ++codeWidth_;
                continue;
            }
            if (code == LzwStopCode || code == LzwResetCode)
                break;

            uint32_t start = position;
            uint32_t length = 1;
            uint8_t newFirstByte = 0;
            bool inOutput = true;
            if (code < 256) {
                output[position++] = uint8_t(code);
                newFirstByte = uint8_t(code);
            } else if (code < nextCode_) {
                const LzwEntry& entry = entries[code];
                if (entry.start != NotInOutput) {
                    length = entry.lengthAndSuffix & 0xFFFFFF;
                    newFirstByte = output[entry.start];
                    CopyString(output, position, entry.start, length, size);
                } else if (!WalkChain(code, false, 0, output, position, size, length, newFirstByte,
                                      inOutput)) {
                    return Finish(output, position, size);
                }
            } else {
                // Not yet defined: the previous string and its first byte.
                if (previousInOutput) {
                    length = previousLength + 1;
                    newFirstByte = output[previousStart];
                    CopyString(output, position, previousStart, previousLength, size);
                    if (position < size)
                        output[position++] = firstByte;
                } else if (!WalkChain(previous, true, firstByte, output, position, size, length,
                                      newFirstByte, inOutput)) {
                    return Finish(output, position, size);
                }
                // Its own chain spells that only when it is the entry defined now.
                inOutput = inOutput && code == nextCode_ && newFirstByte == firstByte;
            }

            if (nextCode_ == entryLimit)
                return Finish(output, position, size);
            LzwEntry& defined = entries[nextCode_];
            defined.prefix = previous;
            defined.start = previousInOutput ? previousStart : NotInOutput;
            defined.lengthAndSuffix = ((previousLength + 1) & 0xFFFFFF) | uint32_t(newFirstByte)
                                                                              << 24;
            ++nextCode_;
            if (nextCode_ > everDefined_)
                everDefined_ = nextCode_;

            previous = code;
            previousStart = start;
            previousLength = length;
            previousInOutput = inOutput;
            firstByte = newFirstByte;
        }
    }
    return Finish(output, position, size);
}

} // namespace quorlend
