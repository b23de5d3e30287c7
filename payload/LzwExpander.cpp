#include "payload/LzwExpander.h"

#include "common/Check.h"

#include <cstddef>
#include <cstring>

namespace quorlend {
namespace {

constexpr uint32_t CopyChunk = 16;

inline void CopyOneChunk(uint8_t* to, const uint8_t* from) {
    uint8_t chunk[CopyChunk];
    std::memcpy(chunk, from, CopyChunk);
    std::memcpy(to, chunk, CopyChunk);
}

inline size_t RoundToChunks(size_t length) {
    return (length + CopyChunk - 1) & ~size_t(CopyChunk - 1);
}

// Copies a string of `length` (1 or more) bytes from the output, ending at
// or before `to`, in whole chunks, which may write up to 15 bytes past it;
// the caller has made sure that they fit.
inline void CopyChunks(uint8_t* to, const uint8_t* from, size_t length) {
    CopyOneChunk(to, from);
    for (size_t done = CopyChunk; done < length; done += CopyChunk)
        CopyOneChunk(to + done, from + done);
}

// Copies a string (from the output, ending at or before `position`) to
// `position`, as much as fits before `size`. Copies go in 16-byte chunks
// where the block has room for them; the last chunk may write a few bytes
// past the string, which later strings overwrite and Run clears behind the
// last one.
inline void CopyString(uint8_t* output, uint32_t& position, const uint8_t* from, uint32_t length,
                       uint32_t size) {
    uint32_t room = size - position;
    uint32_t count = length < room ? length : room;
    if (RoundToChunks(count) <= room)
        CopyChunks(output + position, from, count);
    else
        std::memcpy(output + position, from, count);
    position += count;
}

// An entry as the 64-bit word it is in memory, so that the fast loop defines
// an entry with one store.
constexpr uint64_t EntryWord(uint64_t start, uint64_t length, uint64_t prefix) {
    return start | length << 32 | prefix << 48;
}
inline LzwEntry EntryOfWord(uint64_t word) {
    return LzwEntry{uint32_t(word), uint16_t(word >> 32), uint16_t(word >> 48)};
}
inline void StoreEntryWord(LzwEntry* slot, uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    static_assert(offsetof(LzwEntry, start) == 0 && offsetof(LzwEntry, length) == 4 &&
                      offsetof(LzwEntry, prefix) == 6,
                  "the word's layout");
    std::memcpy(slot, &word, sizeof word);
#else
    *slot = EntryOfWord(word);
#endif
}

// The fast loop loads a whole word of stored bytes for each code: eight on
// 64-bit machines, four on 32-bit ones, where codes wider than 25 bits (which
// only odd streams reach) take the general path.
#if UINTPTR_MAX > 0xFFFFFFFFu
using CodeWindow = uint64_t;
inline CodeWindow LoadCodeWindow(const uint8_t* bytes) {
    return LoadBe64(bytes);
}
#else
using CodeWindow = uint32_t;
inline CodeWindow LoadCodeWindow(const uint8_t* bytes) {
    return LoadBe32(bytes);
}
#endif
constexpr uint32_t CodeWindowBytes = uint32_t(sizeof(CodeWindow));
constexpr uint32_t CodeWindowBits = 8 * CodeWindowBytes;
constexpr uint32_t FastMaxWidth = CodeWindowBits - 7; // a code may start at any bit of a byte

// How far into the window one call of the fast loop reads: its bit count
// stays inside 31 bits on any machine; Run calls it again further on.
constexpr uint32_t FastInputBytes = 1u << 28;

// Where the code loop stands between two codes of a block whose previous
// string stands in the output: `pending` is the entry the next code defines,
// (the previous string's start, its length + 1, the previous code), as a
// word. Machine-word fields, so that no index needs widening.
struct FastState {
    size_t position; // output bytes produced
    size_t nextCode;
    size_t bit; // the next code's first bit, counted from the window byte the loop started at
    uint64_t pending;
};

// Takes codes up to codeLimit; false when it stopped at a code it does not
// take, which it leaves unread. Each code below codeLimit may write one
// chunk: (codeLimit - nextCode) chunks fit between position and size, and a
// longer string checks its room and lowers the limit to what is left. Every
// code taken keeps the previous string in the output, so the entry it
// defines has an output place and needs no suffix.
inline bool TakeCodes(FastState& state, size_t codeLimit, const uint8_t* in, uint32_t codeWidth,
                      LzwEntry* entries, uint8_t* output, size_t size) {
    const uint32_t shift = CodeWindowBits - codeWidth;
    size_t position = state.position;
    size_t nextCode = state.nextCode;
    size_t bit = state.bit;
    uint64_t pending = state.pending;
    bool taken = true;
    do {
        const CodeWindow window = CodeWindow(LoadCodeWindow(in + (bit >> 3)) << (bit & 7));
        const size_t code = size_t(window >> shift);
        size_t length;
        if (code < nextCode) {
            length = entries[code].length;
            const uint8_t* from = output + entries[code].start;
            if (length - 1 < CopyChunk) {
                CopyOneChunk(output + position, from);
            } else if (length != 0 && RoundToChunks(length) <= size - position) {
                CopyChunks(output + position, from, length);
                const size_t chunksLeft = (size - position - length) / CopyChunk;
                if (codeLimit > nextCode + 1 + chunksLeft)
                    codeLimit = nextCode + 1 + chunksLeft;
            } else {
                taken = false; // 256-258, a byte not yet written, a string to spell
                break;         // from the chain, or a long string that does not fit
            }
        } else if (code == nextCode) {
            // The previous string, which ends at position, and its first byte.
            const LzwEntry previous = EntryOfWord(pending);
            length = previous.length;
            const uint8_t* from = output + previous.start;
            if (length <= CopyChunk) {
                CopyOneChunk(output + position, from);
            } else if (RoundToChunks(length) <= size - position) {
                CopyChunks(output + position, from, length - 1);
                const size_t chunksLeft = (size - position - length) / CopyChunk;
                if (codeLimit > nextCode + 1 + chunksLeft)
                    codeLimit = nextCode + 1 + chunksLeft;
            } else {
                taken = false;
                break;
            }
            output[position + length - 1] = *from;
        } else {
            taken = false;
            break;
        }
        bit += codeWidth;
        StoreEntryWord(entries + nextCode, pending);
        ++nextCode;
        pending = EntryWord(position, length + 1, code);
        position += length;
    } while (nextCode < codeLimit);
    state = FastState{position, nextCode, bit, pending};
    return taken;
}

// The loop for the codes that make up nearly all of a real stream: codes
// below nextCode whose strings stand in the output, and nextCode itself with
// the previous string in the output. It takes them at one width while each
// code's window lies in the stored bytes `in[0..inBytes)` and the dictionary
// has room for its definition, and stops at the first code it does not take
// (TakeCodes), which Run's general step handles.
FastState RunFast(FastState state, const uint8_t* in, uint32_t inBytes, uint32_t codeWidth,
                  LzwEntry* entries, uint32_t entryCount, uint8_t* output, uint32_t size) {
    if (codeWidth > FastMaxWidth || inBytes < CodeWindowBytes)
        return state;
    // Codes that start within bytes 0..lastByte have their window in the
    // stored bytes.
    uint32_t lastByte = inBytes - CodeWindowBytes;
    if (lastByte > FastInputBytes)
        lastByte = FastInputBytes;
    const size_t lastBit = size_t(lastByte) * 8 + 7;
    for (;;) {
        if (state.bit > lastBit)
            return state;
        size_t count = (lastBit - state.bit) / codeWidth + 1;
        const size_t byDictionary = entryCount - state.nextCode;
        const size_t byOutput = (size - state.position) / CopyChunk;
        if (count > byDictionary)
            count = byDictionary;
        if (count > byOutput)
            count = byOutput;
        if (count == 0 ||
            !TakeCodes(state, state.nextCode + count, in, codeWidth, entries, output, size))
            return state;
    }
}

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
// never defined read as prefix 0, suffix 0. The last byte of an entry with an
// output place stands in the output, before `position`. Nothing is written
// for a chain that reaches a code beyond the dictionary or does not end
// within the stack (a cycle: a chain without one is at most LzwLongestString
// long). A chain through an entry this block has yet to define is not
// settled: it spells something else once that entry is defined. Values in
// and out, so that the caller's state stays in registers.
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
            const LzwEntry entry = areas.entries[code];
            if (entry.length != 0) {
                QUORLEND_CHECK(entry.start + entry.length <= position);
                stack[depth++] = output[entry.start + entry.length - 1];
            } else {
                stack[depth++] = areas.suffixes[code];
            }
            code = entry.prefix;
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

void LzwExpander::Start(const LzwWorkAreas& areas, const uint8_t* window, uint32_t next,
                        uint32_t end, StoredByteSource* source) {
    QUORLEND_CHECK(areas.entryCount >= LzwFirstEntry && areas.entryCount <= LzwDictionaryEntries);
    areas_ = areas;
    // No byte stands in the output yet, and 256-258 are never defined.
    for (uint32_t code = 0; code < LzwFirstEntry; ++code)
        areas_.entries[code] = LzwEntry{0, 0, 0};
    reader_.Start(window, next, end, source);
    nextCode_ = LzwFirstEntry;
    codeWidth_ = LzwInitialWidth;
}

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
    uint32_t nextCode = nextCode_;        // 259..entryCount
    uint32_t codeWidth = codeWidth_;      // 9..32
    uint32_t everDefined = LzwFirstEntry; // entries [259, everDefined) were defined in this run
    uint32_t position = 0;
    // The block's previous code and its string.
    uint32_t previous = 0;
    uint32_t previousStart = 0;
    uint32_t previousLength = 0;
    bool previousInOutput = false; // its chain spells, for good, what stands there
    uint8_t firstByte = 0;         // the first byte of its string
    bool blockStart = true;

    while (position < size) {
        uint32_t code = 0;
        if (blockStart) {
            // The dictionary's reset.
            nextCode = LzwFirstEntry;
            codeWidth = LzwInitialWidth;
            if (!reader.Read(codeWidth, code) || code == LzwStopCode)
                break;
            // A block's first code is written by its low eight bits, whatever it is.
            output[position] = uint8_t(code);
            entries[uint8_t(code)] = LzwEntry{position, 1, 0};
            firstByte = uint8_t(code);
            previous = code;
            previousStart = position;
            previousLength = 1;
            previousInOutput = code < 256;
            ++position;
            blockStart = false;
            continue;
        }

        if (previousInOutput) {
            // previous < nextCode <= entryCount: it fits the entry's prefix field.
            const uint32_t bitOffset = reader.bitOffset();
            const FastState fast =
                RunFast(FastState{position, nextCode, bitOffset,
                                  EntryWord(previousStart, previousLength + 1, previous)},
                        reader.window() + reader.next(), reader.end() - reader.next(), codeWidth,
                        entries, areas.entryCount, output, size);
            reader.Skip(uint32_t(fast.bit - bitOffset));
            position = uint32_t(fast.position);
            nextCode = uint32_t(fast.nextCode);
            const LzwEntry pending = EntryOfWord(fast.pending);
            previous = pending.prefix;
            previousStart = pending.start;
            previousLength = pending.length - 1u;
            firstByte = output[previousStart];
            if (nextCode > everDefined)
                everDefined = nextCode;
            if (position == size)
                break;
        }

        // The general step: one code of any kind.
        if (!reader.Read(codeWidth, code))
            break;
        if (code == LzwWidenCode) {
            if (codeWidth == LzwMaxWidth)
                break;
            ++codeWidth;
            continue;
        }
        if (code == LzwStopCode || code == LzwResetCode) {
            blockStart = true;
            continue;
        }

        const uint32_t start = position;
        uint32_t length = 1;
        uint8_t newFirstByte = 0;
        bool inOutput = true;
        if (code < nextCode) {
            const LzwEntry entry = entries[code];
            if (entry.length != 0) {
                const uint8_t* from = output + entry.start;
                length = entry.length;
                newFirstByte = *from;
                CopyString(output, position, from, length, size);
            } else if (code < 256) {
                // A byte's first time: from now on it is copied from here.
                output[position++] = uint8_t(code);
                newFirstByte = uint8_t(code);
                entries[code] = LzwEntry{start, 1, 0};
            } else {
                Walked walked =
                    WalkChain(areas, nextCode, everDefined, code, false, 0, output, position, size);
                if (!walked.spelled)
                    break;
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
                Walked walked = WalkChain(areas, nextCode, everDefined, previous, true, firstByte,
                                          output, position, size);
                if (!walked.spelled)
                    break;
                position = walked.position;
                length = walked.length;
                newFirstByte = walked.firstByte;
                inOutput = walked.settled;
            }
            // Its own chain spells that only when it is the entry defined now.
            inOutput = inOutput && code == nextCode && newFirstByte == firstByte;
        }

        if (nextCode == areas.entryCount)
            break;
        if (previousInOutput) {
            entries[nextCode] =
                LzwEntry{previousStart, uint16_t(previousLength + 1), uint16_t(previous)};
        } else {
            entries[nextCode] = LzwEntry{
                0, 0, uint16_t(previous < LzwDictionaryEntries ? previous : LzwDictionaryEntries)};
            areas.suffixes[nextCode] = newFirstByte;
        }
        ++nextCode;
        if (nextCode > everDefined)
            everDefined = nextCode;

        previous = code;
        previousStart = start;
        previousLength = length;
        previousInOutput = inOutput;
        firstByte = newFirstByte;
    }

    reader_ = reader;
    nextCode_ = nextCode;
    codeWidth_ = codeWidth;
    // Clear what the codes did not produce (and what chunked copies left
    // behind the last string).
    std::memset(output + position, 0, size - position);
    return position;
}

} // namespace quorlend
