/*
 * Decodes a stored member in two steps: Expand settles the size and fills the output with zeros,
 * then Run reads codes block by block until the output is full or the stream gives out. ReadBits
 * is the one source of codes, and it serves the "acp" size as well. A separate count of the codes
 * tells whether the declared size can be reached at all, and OracleDecodeMember asks it before
 * decoding.
 */
#include "tests/payload/LzwOracle.h"

#include <algorithm>

namespace quorlend::testing {
namespace {

constexpr uint32_t Entries = 35023;
constexpr uint32_t StackSize = 420276;

struct Entry {
    uint32_t prefix;
    uint8_t suffix;
};

class OracleDecoder {
public:
    explicit OracleDecoder(const std::vector<uint8_t>& stored)
        : compressed_(stored), dictionary_(Entries, Entry{0, 0}), stack_(StackSize) {}

    std::optional<std::vector<uint8_t>> Expand(uint32_t cap) {
        if (compressed_.size() < 4)
            return std::nullopt;
        uint32_t decodedSize = 0;
        if (compressed_[0] == 'a' && compressed_[1] == 'c' && compressed_[2] == 'p' &&
            compressed_[3] == 0) {
            // Reading starts at byte 4, so this takes bytes 4 to 7, high byte first, and leaves
            // the position at 8, where the codes begin.
            if (!ReadBits(32, decodedSize))
                return std::nullopt;
        } else {
            decodedSize = uint32_t(compressed_[0]) | uint32_t(compressed_[1]) << 8 |
                          uint32_t(compressed_[2]) << 16 | uint32_t(compressed_[3]) << 24;
        }
        uint32_t n = decodedSize < cap ? decodedSize : cap;
        if (n == 0)
            return std::nullopt;
        output_.assign(n, 0);
        Run();
        return output_;
    }

private:
    bool Full() const { return position_ == output_.size(); }

    // Only the counters go back; the entries keep their contents. A code from nextCode_ up is
    // decoded through the previous code, but a chain can still lead into an entry left by an
    // earlier block.
    void ResetDictionary() {
        nextCode_ = 259;
        codeWidth_ = 9;
    }

    // MSB first; the current byte's consumed bits are cleared when it is left
    // partly read, and it is later read whole.
    bool ReadBits(uint32_t count, uint32_t& value) {
        // Past the last byte the answer is 0, as the subtraction would wrap. A read that fails
        // consumes nothing.
        uint64_t available =
            readPosition_ < compressed_.size()
                ? uint64_t(compressed_.size() - readPosition_) * 8 - (8 - bitsLeft_)
                : 0;
        if (available < count)
            return false;
        uint32_t result = 0;
        // Whole remainders of bytes first, then the top bits of the next one. For 0x80 0x00 and 9
        // bits: 0x80, then one 0 bit, gives 256 and leaves bitsLeft_ at 7.
        while (count >= bitsLeft_) {
            uint32_t bits = compressed_[readPosition_] & ((1u << bitsLeft_) - 1);
            result = result << bitsLeft_ | bits;
            count -= bitsLeft_;
            ++readPosition_;
            bitsLeft_ = 8;
        }
        if (count > 0) {
            uint8_t byte = compressed_[readPosition_];
            result = result << count | uint32_t(byte >> (bitsLeft_ - count));
            bitsLeft_ -= count;
            compressed_[readPosition_] = uint8_t(byte & ((1u << bitsLeft_) - 1));
        }
        value = result;
        return true;
    }

    void Run() {
        while (!Full()) {
            ResetDictionary();
            uint32_t code = 0;
            // A 256 here ends the stream, while one inside a block only starts the next block; two
            // in a row therefore end decoding.
            if (!ReadBits(codeWidth_, code) || code == 256)
                return;
            output_[position_++] = uint8_t(code);
            uint8_t firstByte = uint8_t(code);
            uint32_t previous = code;
            bool newBlock = false;
            while (!Full() && !newBlock) {
                if (!ReadBits(codeWidth_, code))
                    return;
                if (code == 256 || code == 258) {
                    newBlock = true;
                    continue;
                }
                if (code == 257) {
                    if (codeWidth_ == 32)
                        return;
                    ++codeWidth_;
                    continue;
                }
                uint32_t incoming = code;
                uint32_t depth = 0;
                // The code is not defined yet: its string is the previous one plus that string's
                // first byte, stacked first to come out last. For 65, 259 the second code gives
                // "AA", three bytes in all.
                if (code >= nextCode_) {
                    stack_[depth++] = firstByte;
                    code = previous;
                }
                while (code >= 256) {
                    // A prefix may be any code read earlier, so chains can leave the table or run
                    // in a circle; both checks are needed on every step.
                    if (code >= Entries || depth == StackSize)
                        return;
                    stack_[depth++] = dictionary_[code].suffix;
                    code = dictionary_[code].prefix;
                }
                if (depth == StackSize)
                    return;
                stack_[depth++] = uint8_t(code);
                firstByte = uint8_t(code);
                while (depth > 0 && !Full())
                    output_[position_++] = stack_[--depth];
                // Tested after the string is written, so the code that finds the dictionary full
                // still delivers its bytes.
                if (nextCode_ == Entries)
                    return;
                dictionary_[nextCode_] = Entry{previous, firstByte};
                ++nextCode_;
                previous = incoming;
            }
        }
    }

    std::vector<uint8_t> compressed_;
    std::vector<Entry> dictionary_;
    std::vector<uint8_t> stack_;
    std::vector<uint8_t> output_;
    size_t position_ = 0;
    uint32_t readPosition_ = 4;
    uint32_t bitsLeft_ = 8;
    uint32_t nextCode_ = 259;
    uint32_t codeWidth_ = 9;
};

} // namespace

std::optional<std::vector<uint8_t>> OracleDecode(const std::vector<uint8_t>& stored, uint32_t cap) {
    OracleDecoder decoder(stored);
    return decoder.Expand(cap);
}

bool OracleCodesCanProduce(const std::vector<uint8_t>& stored) {
    if (stored.size() < 4)
        return false;
    const bool acp = stored[0] == 'a' && stored[1] == 'c' && stored[2] == 'p' && stored[3] == 0;
    const size_t header = acp ? 8 : 4;
    if (stored.size() < header)
        return false;
    const size_t at = acp ? 4 : 0;
    uint32_t declared = 0;
    for (size_t i = 0; i < 4; ++i) {
        const uint32_t byte = stored[at + i];
        declared |= acp ? byte << (8 * (3 - i)) : byte << (8 * i);
    }
    const uint64_t codes = uint64_t(stored.size() - header) * 8 / 9;
    const uint64_t longest = Entries - 259 + 3;
    uint64_t most = 0;
    // An upper bound, since resets and width codes count as strings too. Four bytes behind the
    // header hold 3 codes, at most 1 + 3 + 4 = 8 bytes: a declared 8 passes, 9 does not. A
    // declared 0 passes here and is turned away by Expand.
    for (uint64_t i = 1; i <= codes && most < declared; ++i)
        most += i == 1 ? 1 : std::min(i + 1, longest);
    return most >= declared;
}

std::optional<std::vector<uint8_t>> OracleDecodeMember(const std::vector<uint8_t>& stored,
                                                       uint32_t cap) {
    if (!OracleCodesCanProduce(stored))
        return std::nullopt;
    return OracleDecode(stored, cap);
}

} // namespace quorlend::testing
