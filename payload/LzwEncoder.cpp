#include "payload/LzwEncoder.h"

#include <cstring>

namespace quorlend {
namespace {

// A power of two well above the entries a block can define: at the fullest
// block the table is an eighth full, so that the home slot of a string not
// there is mostly free and its bit alone ends the probe. (Half as many slots
// measured slower on image rows, twice as many slower on text.)
constexpr uint32_t HashBits = 18;
constexpr uint32_t HashSlots = 1u << HashBits;
static_assert(HashSlots > LzwDictionaryEntries, "a free slot always ends a probe");
static_assert(LzwDictionaryEntries <= 0x10000, "an entry fits 16 bits");

// Strings of two bytes are looked up directly: every code's search starts
// there; an entry counts once its bit in the pair bits is set.
constexpr uint32_t Pairs = 256 * 256;

// The tables, in one block at fixed offsets, so that one register reaches
// them all (the encoding loop has none to spare):
// - the slots: HashSlots x uint16_t, the entry each slot holds (a string of
//   more than two bytes, by open addressing over its key);
// - the keys: each entry's key (its prefix's place << 8 | its last byte), by
//   entry, written in the order the entries are defined, so that they fill
//   one line after another instead of a line each. A probe reads its slot's
//   entry, then that entry's key: two reads from 650 KiB instead of one from
//   a table of keys and entries together (1.5 MiB), which measured slower,
//   the more so while other work shares the caches;
// - the pair entries: Pairs x uint16_t, the entry of each two-byte string
//   whose pair bit is set;
// - the slot bits: a bit a slot, set when the block writes it; a slot whose
//   bit is clear is free whatever an earlier block left in it, so a new block
//   costs the clearing of these bits, not of the slots, and a probe whose
//   home slot is free ends on its bit alone, one read from 32 KiB;
// - the pair bits: a bit for each two-byte string this block has defined,
//   beside the slot bits and cleared with them.
constexpr uint32_t OnLine(uint32_t offset) {
    return (offset + 63) & ~63u;
}
constexpr uint32_t SlotsAt = 0;
constexpr uint32_t KeysAt = SlotsAt + HashSlots * sizeof(uint16_t);
constexpr uint32_t PairEntriesAt = OnLine(KeysAt + LzwDictionaryEntries * sizeof(uint32_t));
constexpr uint32_t SlotBitsAt = PairEntriesAt + Pairs * sizeof(uint16_t);
constexpr uint32_t PairBitsAt = SlotBitsAt + HashSlots / 8;
constexpr uint32_t TablesSize = PairBitsAt + Pairs / 8;
static_assert(PairEntriesAt % 64 == 0 && SlotBitsAt % 64 == 0, "the tables start on lines");
static_assert(HashSlots % 64 == 0, "the bits fill whole words");

// Every entry of a block has a place of its own: its slot, or DirectPlace
// and its index in the pair entries. A longer string is keyed by its
// prefix's place and its last byte, so the walk from byte to byte needs
// neither the codes nor the words it reads: each probe's slot and key are
// known before the last one's read is back, and the reads overlap.
constexpr uint32_t DirectPlace = HashSlots; // above every slot
constexpr uint32_t PlaceBits = HashBits + 1;
static_assert(Pairs <= DirectPlace, "a direct place fits PlaceBits");
static_assert(PlaceBits + 8 <= 32, "a key fits 32 bits");

inline bool BitAt(const uint8_t* tables, uint32_t bitsAt, uint32_t index) {
    uint64_t word;
    std::memcpy(&word, tables + bitsAt + (index >> 6) * 8, sizeof word);
    return word >> (index & 63) & 1;
}
inline void SetBitAt(uint8_t* tables, uint32_t bitsAt, uint32_t index) {
    uint64_t word;
    uint8_t* at = tables + bitsAt + (index >> 6) * 8;
    std::memcpy(&word, at, sizeof word);
    word |= uint64_t(1) << (index & 63);
    std::memcpy(at, &word, sizeof word);
}
inline uint32_t U16At(const uint8_t* tables, uint32_t tableAt, uint32_t index) {
    uint16_t value;
    std::memcpy(&value, tables + tableAt + index * sizeof value, sizeof value);
    return value;
}
inline void SetU16At(uint8_t* tables, uint32_t tableAt, uint32_t index, uint32_t value) {
    const uint16_t narrow = uint16_t(value);
    std::memcpy(tables + tableAt + index * sizeof narrow, &narrow, sizeof narrow);
}
inline uint32_t KeyOf(const uint8_t* tables, uint32_t entry) {
    uint32_t key;
    std::memcpy(&key, tables + KeysAt + entry * sizeof key, sizeof key);
    return key;
}
inline void SetKeyOf(uint8_t* tables, uint32_t entry, uint32_t key) {
    std::memcpy(tables + KeysAt + entry * sizeof key, &key, sizeof key);
}

// The home slot of a string, from its prefix's place << 8 | its last byte.
inline uint32_t SlotOf(uint32_t placeAndByte) {
    return (placeAndByte * 2654435761u) >> (32 - HashBits);
}

// The widest code the encoder writes: entries below 65536 need at most 16
// bits, and every code it writes is an entry, a byte or 256..258.
constexpr uint32_t WidestCode = 16;
// The most bits one step writes: the 257s that widen to the code (widths
// 9..15), the code, then a reset or the two end codes; with the 7 bits a
// byte can hold unwritten before it. Every code is stored with 8 bytes.
constexpr uint32_t WideningBits =
    (LzwInitialWidth + WidestCode - 1) * (WidestCode - LzwInitialWidth) / 2;
constexpr uint32_t MostStepBits = 7 + WideningBits + WidestCode + WidestCode + LzwInitialWidth;
constexpr uint32_t MostBytesPerCode = MostStepBits / 8 + 8;

// Codes most significant bit first into reserved room of the output. The
// unwritten bits sit at the top of a 64-bit word, which is stored whole
// after every code; the output advances by the bytes completed, so a code
// costs neither a loop nor a branch. The encoding loop holds these in
// locals, so that they stay in registers from code to code.
struct Bits {
    uint8_t* at;    // the byte the next bits go into
    uint64_t last;  // the last bits put, the unwritten `count` of them lowest
    uint32_t count; // 0..7 between codes
};

inline void Put(Bits& bits, uint32_t code, uint32_t width) {
    bits.last = bits.last << width | code;
    bits.count += width;
    // At most 7 + 16 bits are unwritten: the shift stays within 41..63, and
    // the bits above them (written already) fall out of the word.
    const uint64_t p = bits.last << (64 - bits.count);
    const uint8_t word[8] = {uint8_t(p >> 56), uint8_t(p >> 48), uint8_t(p >> 40), uint8_t(p >> 32),
                             uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8),  uint8_t(p)};
    std::memcpy(bits.at, word, sizeof word);
    bits.at += bits.count >> 3;
    bits.count &= 7;
}

// The reserved room the bits go into: the output itself, grown when it
// fills; with a sink, one piece, handed to the sink and written again
// whenever it fills.
class CodeRoom {
public:
    CodeRoom(ByteBuffer& out, const LzwSink* sink) : out_(out), sink_(sink) {}
    uint8_t* Start() const { return out_.data() + out_.size(); }
    uint8_t* End() const { return out_.data() + out_.capacity(); }
    // Room for one more step from `at` on: where its bits now go, or null
    // when out of memory or the sink refused a piece (Failure() says which).
    uint8_t* Renew(uint8_t* at) {
        out_.SetSize(uint32_t(at - out_.data()));
        if (sink_) {
            // The partial byte stays in the pending bits and is stored
            // again at the start of the piece.
            if (!Hand())
                return nullptr;
        } else if (!out_.Reserve(MostBytesPerCode)) {
            failure_ = ResultNoMemory;
            return nullptr;
        }
        return Start();
    }
    // The last partial byte, padded with zero bits (already stored by Put);
    // with a sink, the last piece handed over.
    bool Finish(const Bits& bits) {
        out_.SetSize(uint32_t(bits.at + (bits.count ? 1 : 0) - out_.data()));
        return !sink_ || Hand();
    }
    Result Failure() const { return failure_; }

private:
    bool Hand() {
        const bool taken =
            out_.size() == 0 || sink_->take(sink_->context, out_.data(), out_.size());
        out_.Clear();
        if (!taken)
            failure_ = ResultWriteError;
        return taken;
    }

    ByteBuffer& out_;
    const LzwSink* sink_; // null: the whole stream stays in out_
    Result failure_ = ResultOk;
};

// Room for the output of a member that does not shrink, so that text and
// pictures are written without a growth; 0 when that passes 4 GiB.
uint32_t FirstReserve(uint32_t size) {
    constexpr uint32_t extra = LzwAcpHeaderSize + MostBytesPerCode;
    return size <= 0xFFFFFFFFu - extra ? size + extra : 0;
}

} // namespace

bool LzwFormCarries(LzwHeaderForm form, uint32_t decodedSize) {
    return form == LzwHeaderForm::Acp || decodedSize != LzwSizeReadAsAcp;
}

bool LzwEncoder::TakeTables() {
    // Nothing needs clearing but the bits: an entry is read only once its bit is set.
    return tables_.data() || tables_.Allocate(TablesSize);
}

void LzwEncoder::StartBlock() {
    std::memset(tables_.data() + SlotBitsAt, 0, TablesSize - SlotBitsAt);
}

Result LzwEncoder::Encode(const uint8_t* data, uint32_t size, const LzwEncoding& encoding,
                          ByteBuffer& stored) {
    stored.Clear();
    return Write(data, size, encoding, stored, nullptr);
}

Result LzwEncoder::Encode(const uint8_t* data, uint32_t size, const LzwEncoding& encoding,
                          const LzwSink& sink) {
    piece_.Clear();
    return Write(data, size, encoding, piece_, &sink);
}

Result LzwEncoder::Write(const uint8_t* data, uint32_t size, const LzwEncoding& encoding,
                         ByteBuffer& stored, const LzwSink* sink) {
    if (!LzwFormCarries(encoding.form, size) || encoding.lastEntry < LzwFirstEntry ||
        encoding.lastEntry > LzwLastEntry)
        return ResultUnknownFormat;
    if (!TakeTables())
        return ResultNoMemory;
    if (!stored.Reserve(sink ? LzwSinkPiece : FirstReserve(size)))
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

    CodeRoom room(stored, sink);
    Bits bits{room.Start(), 0, 0};
    uint8_t* roomEnd = room.End();
    // Local copies: the output's bytes could alias the caller's encoding.
    const uint32_t resetCode = encoding.resetWith256 ? LzwStopCode : LzwResetCode;
    const bool endMark = encoding.endMark;
    // A block's codes: it ends once the code that would define past its last
    // entry is written (the first code defines nothing), or after
    // codesPerBlock codes.
    const uint32_t entryCodes = encoding.lastEntry - LzwFirstEntry + 2;
    const uint32_t blockCodes = encoding.codesPerBlock && encoding.codesPerBlock < entryCodes
                                    ? encoding.codesPerBlock
                                    : entryCodes;

    uint32_t width = LzwInitialWidth;  // 9..WidestCode
    uint32_t widthEnd = 1u << width;   // the first code too wide for it
    uint32_t nextCode = LzwFirstEntry; // below the block's last entry + 1
    // The codes written before the next check of the room and of the block's
    // end, one count for both: the codes the room holds for certain, or the
    // block's last ones. codesLeft counts the block's codes past those.
    uint32_t steps = 0;
    uint32_t codesLeft = blockCodes;
    // Room for the next steps: false when out of memory or the sink refused
    // a piece (room.Failure() says which).
    auto grant = [&] {
        if (uint32_t(roomEnd - bits.at) < MostBytesPerCode) {
            bits.at = room.Renew(bits.at);
            if (!bits.at)
                return false;
            roomEnd = room.End();
        }
        const uint32_t roomSteps = uint32_t(roomEnd - bits.at) / MostBytesPerCode;
        steps = roomSteps < codesLeft ? roomSteps : codesLeft;
        codesLeft -= steps;
        return true;
    };
    auto emit = [&](uint32_t code) {
        while (code >= widthEnd) {
            Put(bits, LzwWidenCode, width);
            ++width;
            widthEnd <<= 1;
        }
        Put(bits, code, width);
    };
    // After a code's step: false when the block ended with it (no entry is
    // defined then) or the room could not be had (bits.at null).
    auto blockGoesOn = [&] {
        if (--steps != 0)
            return true;
        const bool ends = codesLeft == 0;
        if (ends) {
            Put(bits, resetCode, width);
            StartBlock();
            width = LzwInitialWidth;
            widthEnd = 1u << width;
            nextCode = LzwFirstEntry;
            codesLeft = blockCodes;
        }
        if (!grant())
            bits.at = nullptr;
        return !ends && bits.at;
    };

    uint8_t* const tables = tables_.data();
    StartBlock();
    if (!grant())
        return room.Failure();
    if (size == 0) {
        Put(bits, LzwStopCode, width);
    } else {
        const uint8_t* at = data + 1;
        const uint8_t* const end = data + size;
        uint32_t code = data[0]; // of the string from at[-1]
        while (at != end) {
            // The longest string the dictionary holds from the byte `code`:
            // its two-byte string is looked up directly, and the probes after
            // it only ever see entries. Each probe's slot and key are known
            // before the last one's read is back, so the reads overlap.
            const uint32_t direct = code << 8 | *at;
            if (!BitAt(tables, PairBitsAt, direct)) {
                // The byte alone: its pair is the new entry.
                emit(code);
                if (blockGoesOn()) {
                    SetU16At(tables, PairEntriesAt, direct, nextCode++);
                    SetBitAt(tables, PairBitsAt, direct);
                } else if (!bits.at) {
                    return room.Failure();
                }
                code = *at++;
                continue;
            }
            uint32_t place = DirectPlace | direct;
            uint32_t key = 0;  // of the string's extension by the byte at `at`
            uint32_t slot = 0; // the extension's free slot
            for (;;) {
                if (++at == end)
                    break;
                key = place << 8 | *at;
                // A free slot ends the probe (a block defines fewer entries
                // than there are slots, so one is there); most strings not
                // there have a free home slot, whose bit ends the probe
                // before the slot is read.
                slot = SlotOf(key);
                while (BitAt(tables, SlotBitsAt, slot) &&
                       KeyOf(tables, U16At(tables, SlotsAt, slot)) != key)
                    slot = (slot + 1) & (HashSlots - 1);
                if (!BitAt(tables, SlotBitsAt, slot))
                    break;
                place = slot;
            }
            code = place < DirectPlace ? U16At(tables, SlotsAt, place)
                                       : U16At(tables, PairEntriesAt, direct);
            if (at == end)
                break;
            emit(code);
            if (blockGoesOn()) {
                SetU16At(tables, SlotsAt, slot, nextCode);
                SetKeyOf(tables, nextCode++, key);
                SetBitAt(tables, SlotBitsAt, slot);
            } else if (!bits.at) {
                return room.Failure();
            }
            code = *at++;
        }
        // The room holds the step of the last code.
        emit(code);
        if (endMark) {
            Put(bits, LzwStopCode, width);
            Put(bits, LzwStopCode, LzwInitialWidth);
        }
    }
    return room.Finish(bits) ? ResultOk : room.Failure();
}

Result EncodeLzwMember(const uint8_t* data, uint32_t size, const LzwEncoding& encoding,
                       ByteBuffer& stored) {
    LzwEncoder encoder;
    return encoder.Encode(data, size, encoding, stored);
}

} // namespace quorlend
