#include "payload/LzwEncoder.h"

#include <cstring>

namespace quorlend {
namespace {

// A power of two above the entries a block can define: at the fullest block
// the table is about a quarter full, so that a probe for a string not there
// mostly ends at its first slot.
constexpr uint32_t HashBits = 17;
constexpr uint32_t HashSlots = 1u << HashBits;
static_assert(HashSlots > LzwDictionaryEntries, "a free slot always ends a probe");
static_assert(LzwDictionaryEntries <= 0x10000, "an entry fits 16 bits");

// Strings of two bytes are looked up directly: every code's search starts
// there. 0 marks a string not in the dictionary (no entry is 0).
constexpr uint32_t FirstLevelPrefixes = 256;
constexpr uint32_t FirstLevelSize = FirstLevelPrefixes * 256 * sizeof(uint16_t);

// Every entry of a block has a place of its own: its slot, or DirectPlace
// and its index in the direct table. A longer string is keyed by its
// prefix's place and its last byte, so the walk from byte to byte needs
// neither the codes nor the words it reads: each probe's slot and key are
// known before the last one's read is back, and the reads overlap. Codes
// are read only for the string a match ends on.
constexpr uint32_t DirectPlace = HashSlots; // above every slot
constexpr uint32_t PlaceBits = HashBits + 1;
static_assert(FirstLevelPrefixes * 256 <= DirectPlace, "a direct place fits PlaceBits");

// A slot: generation << 26 | prefix place << 8 | byte; 0 until written.
constexpr uint32_t GenerationShift = PlaceBits + 8;
constexpr uint32_t LastGeneration = (1u << (32 - GenerationShift)) - 1;

inline uint32_t SlotOf(uint32_t place, uint32_t byte) {
    return ((place << 8 | byte) * 2654435761u) >> (32 - HashBits);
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
// costs neither a loop nor a branch. With a sink, the room is one piece,
// handed to the sink and written again whenever it fills.
class CodeWriter {
public:
    CodeWriter(ByteBuffer& out, const LzwSink* sink)
        : out_(out), sink_(sink), at_(out.data() + out.size()), end_(out.data() + out.capacity()) {}
    // Room for one step's codes; false when out of memory or the sink
    // refused a piece (Failure() says which).
    bool Room() { return uint32_t(end_ - at_) >= MostBytesPerCode || Grow(); }
    Result Failure() const { return failure_; }
    void Put(uint32_t code, uint32_t width) {
        pending_ |= uint64_t(code) << (64 - pendingBits_ - width);
        pendingBits_ += width;
        const uint8_t word[8] = {uint8_t(pending_ >> 56), uint8_t(pending_ >> 48),
                                 uint8_t(pending_ >> 40), uint8_t(pending_ >> 32),
                                 uint8_t(pending_ >> 24), uint8_t(pending_ >> 16),
                                 uint8_t(pending_ >> 8),  uint8_t(pending_)};
        std::memcpy(at_, word, sizeof word);
        const uint32_t whole = pendingBits_ >> 3;
        at_ += whole;
        pending_ <<= whole * 8;
        pendingBits_ &= 7;
    }
    // The last partial byte, padded with zero bits (already stored by Put);
    // with a sink, the last piece handed over.
    bool Finish() {
        if (pendingBits_)
            ++at_;
        out_.SetSize(uint32_t(at_ - out_.data()));
        return !sink_ || Hand();
    }

private:
    bool Grow() {
        out_.SetSize(uint32_t(at_ - out_.data()));
        if (sink_) {
            // The partial byte stays in pending_ and is stored again at
            // the start of the piece.
            if (!Hand())
                return false;
        } else if (!out_.Reserve(MostBytesPerCode)) {
            failure_ = ResultNoMemory;
            return false;
        }
        at_ = out_.data() + out_.size();
        end_ = out_.data() + out_.capacity();
        return true;
    }
    bool Hand() {
        const bool taken =
            out_.size() == 0 || sink_->take(sink_->context, out_.data(), out_.size());
        out_.Clear();
        if (!taken)
            failure_ = ResultWriteError;
        return taken;
    }

    ByteBuffer& out_;
    const LzwSink* sink_;      // null: the whole stream stays in out_
    uint8_t* at_;              // the byte the next bits go into
    uint8_t* end_;             // the end of the reserved room
    uint64_t pending_ = 0;     // only the top pendingBits_ bits are unwritten
    uint32_t pendingBits_ = 0; // 0..7 between calls
    Result failure_ = ResultOk;
};

// The longest string the dictionary holds from a start: where the walk
// stopped and where the string extended by the byte there is to be defined.
struct Match {
    uint32_t code;   // the string's entry (or byte); a byte at the start
    uint32_t place;  // the string's place, when it is an entry
    uint32_t end;    // the first byte past the string; the input's size at its end
    uint16_t* first; // the extension's place when the string is a byte, else null
    uint32_t slot;   // the extension's free slot otherwise
};

struct Tables {
    uint32_t* slots;
    uint16_t* codes; // by slot: the code of the entry written there
    uint16_t* firsts;
};

// One probe a byte; the probe for the next byte does not wait for this
// one's read.
inline void LongestMatch(const uint8_t* data, uint32_t size, const Tables& tables,
                         uint32_t generation, Match& match) {
    uint32_t i = match.end;
    // Every match starts with a byte: its two-byte string is looked up
    // directly, and the probes after it only ever see entries.
    if (i == size)
        return;
    const uint32_t direct = match.code << 8 | data[i];
    uint16_t* first = &tables.firsts[direct];
    if (!*first) {
        match.first = first;
        return;
    }
    uint32_t place = DirectPlace | direct;
    const uint32_t tag = generation << GenerationShift;
    for (++i; i < size; ++i) {
        const uint32_t key = tag | place << 8 | data[i];
        // Free slots (another generation's) end the probe; a block defines
        // fewer entries than there are slots, so one is there.
        uint32_t slot = SlotOf(place, data[i]);
        uint32_t word = tables.slots[slot];
        while (word != key && word >> GenerationShift == generation) {
            slot = (slot + 1) & (HashSlots - 1);
            word = tables.slots[slot];
        }
        if (word != key) {
            match.first = nullptr;
            match.slot = slot;
            break;
        }
        place = slot;
    }
    match.code = place < DirectPlace ? tables.codes[place] : *first;
    match.place = place;
    match.end = i;
}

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
    if (generation_ != 0)
        return true;
    if (!slots_.Allocate(HashSlots * sizeof(uint32_t), true) ||
        !codes_.Allocate(HashSlots * sizeof(uint16_t)) || !firsts_.Allocate(FirstLevelSize, true)) {
        slots_.Release();
        codes_.Release();
        firsts_.Release();
        return false;
    }
    generation_ = 1;
    return true;
}

void LzwEncoder::ClearTables() {
    std::memset(slots_.data(), 0, HashSlots * sizeof(uint32_t));
    generation_ = 1;
}

void LzwEncoder::StartBlock() {
    std::memset(firsts_.data(), 0, FirstLevelSize);
    if (generation_ == LastGeneration)
        ClearTables();
    else
        ++generation_;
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

    CodeWriter writer(stored, sink);
    const Tables tables{reinterpret_cast<uint32_t*>(slots_.data()),
                        reinterpret_cast<uint16_t*>(codes_.data()),
                        reinterpret_cast<uint16_t*>(firsts_.data())};
    const uint32_t resetCode = encoding.resetWith256 ? LzwStopCode : LzwResetCode;
    // Local copies: the output's bytes could alias the caller's encoding.
    const uint32_t lastEntry = encoding.lastEntry;
    const uint32_t codesPerBlock = encoding.codesPerBlock;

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
            return writer.Failure();
        writer.Put(LzwStopCode, width);
    } else {
        Match match{data[0], 0, 1, nullptr, 0};
        for (;;) {
            LongestMatch(data, size, tables, generation_, match);
            if (match.end == size)
                break;
            if (!writer.Room())
                return writer.Failure();
            emit(match.code);
            ++codesInBlock;
            const bool blockFull =
                nextCode > lastEntry || (codesPerBlock && codesInBlock >= codesPerBlock);
            const uint32_t byte = data[match.end];
            if (blockFull) {
                writer.Put(resetCode, width);
                StartBlock();
                width = LzwInitialWidth;
                nextCode = LzwFirstEntry;
                codesInBlock = 0;
            } else if (match.first) {
                *match.first = uint16_t(nextCode++);
            } else {
                tables.slots[match.slot] = generation_ << GenerationShift | match.place << 8 | byte;
                tables.codes[match.slot] = uint16_t(nextCode++);
            }
            match.code = byte;
            ++match.end;
        }
        const uint32_t current = match.code;
        if (!writer.Room())
            return writer.Failure();
        emit(current);
        if (encoding.endMark) {
            writer.Put(LzwStopCode, width);
            writer.Put(LzwStopCode, LzwInitialWidth);
        }
    }
    if (!writer.Room())
        return writer.Failure();
    return writer.Finish() ? ResultOk : writer.Failure();
}

Result EncodeLzwMember(const uint8_t* data, uint32_t size, const LzwEncoding& encoding,
                       ByteBuffer& stored) {
    LzwEncoder encoder;
    return encoder.Encode(data, size, encoding, stored);
}

} // namespace quorlend
