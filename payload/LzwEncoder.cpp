#include "payload/LzwEncoder.h"

#include <cstring>

namespace quorlend {
namespace {

// A power of two above the entries a block can define: at the fullest block
// the table is just over half full, and at 8 bytes a slot (key and code in
// one word, one memory access a probe) it stays within a core's L2 cache.
constexpr uint32_t HashBits = 16;
constexpr uint32_t HashSlots = 1u << HashBits;
static_assert(HashSlots > LzwDictionaryEntries, "a free slot always ends a probe");
static_assert(LzwDictionaryEntries <= 0x10000, "an entry fits 16 bits and a key's prefix field");

// The widest code the encoder writes: entries below 65536 need at most 16
// bits, and every code it writes is an entry, a byte or 256..258.
constexpr uint32_t WidestCode = 16;
// One code with the 257s that widen for it: at most WidestCode - 9 of them,
// each at most 16 bits wide, then the code; 8 bytes of bit reserve besides.
constexpr uint32_t MostBytesPerCode = ((WidestCode - LzwInitialWidth + 1) * WidestCode) / 8 + 8;

// Strings of two bytes are looked up directly: every code's search starts
// there. 0 marks a string not in the dictionary (no entry is 0).
constexpr uint32_t FirstLevelPrefixes = 256;
constexpr uint32_t FirstLevelSize = FirstLevelPrefixes * 256 * sizeof(uint16_t);

inline uint32_t SlotOf(uint32_t string) {
    return (string * 2654435761u) >> (32 - HashBits);
}

// Codes most significant bit first into reserved room of the output.
class CodeWriter {
public:
    explicit CodeWriter(ByteBuffer& out) : out_(out) {}
    // Room for one more code with its widening; false when out of memory.
    bool Room() { return out_.Reserve(MostBytesPerCode); }
    void Put(uint32_t code, uint32_t width) {
        pending_ = pending_ << width | code;
        pendingBits_ += width;
        uint8_t* at = out_.data() + out_.size();
        uint32_t written = 0;
        while (pendingBits_ >= 8) {
            pendingBits_ -= 8;
            at[written++] = uint8_t(pending_ >> pendingBits_);
        }
        out_.SetSize(out_.size() + written);
    }
    // The last partial byte, padded with zero bits.
    void Finish() {
        if (pendingBits_)
            Put(0, 8 - pendingBits_);
    }

private:
    ByteBuffer& out_;
    uint64_t pending_ = 0;     // only the low pendingBits_ bits are unwritten
    uint32_t pendingBits_ = 0; // 0..7 between calls
};

} // namespace

bool LzwFormCarries(LzwHeaderForm form, uint32_t decodedSize) {
    return form == LzwHeaderForm::Acp || decodedSize != LzwSizeReadAsAcp;
}

bool LzwEncoder::TakeTables() {
    if (generation_ != 0)
        return true;
    if (!slots_.Allocate(HashSlots * sizeof(uint64_t), true) ||
        !firsts_.Allocate(FirstLevelSize, true)) {
        slots_.Release();
        firsts_.Release();
        return false;
    }
    generation_ = 1;
    return true;
}

void LzwEncoder::ClearTables() {
    std::memset(slots_.data(), 0, HashSlots * sizeof(uint64_t));
    generation_ = 1;
}

void LzwEncoder::StartBlock() {
    std::memset(firsts_.data(), 0, FirstLevelSize);
    if (generation_ == 0xFF)
        ClearTables();
    else
        ++generation_;
}

Result LzwEncoder::Encode(const uint8_t* data, uint32_t size, const LzwEncoding& encoding,
                          ByteBuffer& stored) {
    stored.Clear();
    if (!LzwFormCarries(encoding.form, size) || encoding.lastEntry < LzwFirstEntry ||
        encoding.lastEntry > LzwLastEntry)
        return ResultUnknownFormat;
    if (!TakeTables())
        return ResultNoMemory;

    const uint8_t header[LzwAcpHeaderSize] = {
        'a',          'c', 'p', 0, uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8),
        uint8_t(size)};
    const uint8_t plainHeader[LzwPlainHeaderSize] = {uint8_t(size), uint8_t(size >> 8),
                                                     uint8_t(size >> 16), uint8_t(size >> 24)};
    const bool acp = encoding.form == LzwHeaderForm::Acp;
    if (!(acp ? stored.Append(header, LzwAcpHeaderSize)
              : stored.Append(plainHeader, LzwPlainHeaderSize)))
        return ResultNoMemory;

    CodeWriter writer(stored);
    auto* slots = reinterpret_cast<uint64_t*>(slots_.data());
    auto* firsts = reinterpret_cast<uint16_t*>(firsts_.data());
    const uint32_t resetCode = encoding.resetWith256 ? LzwStopCode : LzwResetCode;

    uint32_t width = LzwInitialWidth;  // 9..WidestCode
    uint32_t nextCode = LzwFirstEntry; // LzwFirstEntry..lastEntry + 1
    uint32_t codesInBlock = 0;
    auto emit = [&](uint32_t code) {
        while (code >> width) {
            writer.Put(LzwWidenCode, width);
            ++width;
        }
        writer.Put(code, width);
    };

    StartBlock();
    if (size == 0) {
        if (!writer.Room())
            return ResultNoMemory;
        writer.Put(LzwStopCode, width);
    } else {
        uint32_t current = data[0]; // the code of the longest match so far
        uint32_t generation = generation_;
        for (uint32_t i = 1; i < size; ++i) {
            const uint32_t string = current << 8 | data[i];
            uint16_t* first = nullptr; // the entry's place when the prefix is a byte
            uint32_t slot = 0;
            if (current < FirstLevelPrefixes) {
                first = &firsts[string];
                if (*first) {
                    current = *first;
                    continue;
                }
            } else {
                slot = SlotOf(string);
                // Free slots (another generation's) end the probe; a block
                // defines fewer entries than there are slots, so one is there.
                uint64_t word = slots[slot];
                bool found = false;
                while (uint32_t(word) >> 24 == generation) {
                    if (uint32_t(word) == (generation << 24 | string)) {
                        found = true;
                        break;
                    }
                    slot = (slot + 1) & (HashSlots - 1);
                    word = slots[slot];
                }
                if (found) {
                    current = uint32_t(word >> 32);
                    continue;
                }
            }
            if (!writer.Room())
                return ResultNoMemory;
            emit(current);
            ++codesInBlock;
            const bool blockFull =
                nextCode > encoding.lastEntry ||
                (encoding.codesPerBlock && codesInBlock >= encoding.codesPerBlock);
            if (blockFull) {
                writer.Put(resetCode, width);
                StartBlock();
                generation = generation_;
                width = LzwInitialWidth;
                nextCode = LzwFirstEntry;
                codesInBlock = 0;
            } else if (first) {
                *first = uint16_t(nextCode++);
            } else {
                slots[slot] = uint64_t(nextCode++) << 32 | generation << 24 | string;
            }
            current = data[i];
        }
        if (!writer.Room())
            return ResultNoMemory;
        emit(current);
        if (encoding.endMark) {
            writer.Put(LzwStopCode, width);
            writer.Put(LzwStopCode, LzwInitialWidth);
        }
    }
    if (!writer.Room())
        return ResultNoMemory;
    writer.Finish();
    return ResultOk;
}

Result EncodeLzwMember(const uint8_t* data, uint32_t size, const LzwEncoding& encoding,
                       ByteBuffer& stored) {
    LzwEncoder encoder;
    return encoder.Encode(data, size, encoding, stored);
}

} // namespace quorlend
