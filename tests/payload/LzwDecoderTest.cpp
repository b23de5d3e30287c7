// The decoder's cases, each a hand-placed code stream: the expected bytes
// are checked against the plain oracle, the fast expander, DecodeMember
// through a file and the listing's peek.
#include "tests/payload/DecodeHelpers.h"
#include "tests/payload/LzwOracle.h"
#include "tests/support/LzwEncoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using quorlend::ResultOk;
using quorlend::ResultUnknownFormat;
using namespace quorlend::testing;

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

struct StreamCase {
    const char* name;
    Bytes stored;
    uint32_t cap;
    std::optional<Bytes> expected; // nothing: no block comes out
};

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

// Codes of 9 bits behind a plain header.
Bytes Plain(uint32_t size, std::initializer_list<uint32_t> codes) {
    return LzwCodeWriter(size, false).Codes(codes, 9).Finish();
}

Bytes Widths(uint32_t size, const std::vector<std::pair<uint32_t, uint32_t>>& codes) {
    LzwCodeWriter writer(size, false);
    for (auto [code, width] : codes)
        writer.Code(code, width);
    return writer.Finish();
}

Bytes WithZeros(const std::string& text, size_t size) {
    Bytes bytes = Text(text);
    bytes.resize(size, 0);
    return bytes;
}

std::vector<StreamCase> Cases() {
    std::vector<StreamCase> cases;
    const Bytes tenLetters =
        Plain(10, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 256, 256});
    cases.push_back({"HeaderSizeBelowCap", tenLetters, 1000, Text("ABCDEFGHIJ")});
    cases.push_back({"CapBelowHeaderSize", tenLetters, 4, Text("ABCD")});
    {
        // 00 00 01 00: 256 bytes, of which 'x', 259, ..., 279 (a run) make 253.
        LzwCodeWriter writer(256, true);
        writer.Code('x', 9);
        for (uint32_t code = 259; code <= 279; ++code)
            writer.Code(code, 9);
        cases.push_back({"AcpFormSizeIsBigEndian", writer.Codes({256, 256}, 9).Finish(), 1000,
                         WithZeros(std::string(253, 'x'), 256)});
    }
    // A plain size of 7365473 is the bytes "acp\0": the next 32 bits are the size.
    cases.push_back({"PlainSizeThatSpellsAcp",
                     LzwCodeWriter(7365473, false).Code(2, 32).Codes({'h', 'i'}, 9).Finish(), 1000,
                     Text("hi")});
    cases.push_back({"FirstCodeStops", Plain(4, {256, 'a'}), 100, Bytes(4, 0)});
    cases.push_back(
        {"StopPairMidStream", Plain(6, {'a', 'b', 256, 256, 'c'}), 100, WithZeros("ab", 6)});
    cases.push_back(
        {"ResetThenStop", Plain(6, {'a', 'b', 258, 256, 'c'}), 100, WithZeros("ab", 6)});
    // After 258 the dictionary starts again at 259.
    cases.push_back(
        {"ResetStartsNewBlock", Plain(6, {'a', 'b', 258, 'c', 'd', 259}), 100, Text("abcdcd")});
    // 257 widens to 10 bits until the reset: a, 257, b(10) 259(10) 258(10), c(9).
    cases.push_back({"WidenUntilReset",
                     Widths(5, {{'a', 9}, {257, 9}, {'b', 10}, {259, 10}, {258, 10}, {'c', 9}}),
                     100, Text("ababc")});
    // 259 is not yet defined: the previous string and its first byte.
    cases.push_back({"CodeEqualToNextCode", Plain(3, {65, 259}), 100, Text("AAA")});
    cases.push_back({"DecodedSizeZero", Plain(0, {'a'}), 100, std::nullopt});
    cases.push_back({"CapZero", Plain(5, {'a'}), 0, std::nullopt});
    cases.push_back({"LastStringCut", Plain(3, {'a', 'b', 259}), 100, Text("aba")});
    // A block's first code of 257 or more is written by its low eight bits.
    cases.push_back({"FirstCode257", Plain(2, {257, 'z'}), 100, Text("\x01z")});
    cases.push_back({"FirstCode258", Plain(2, {258, 'z'}), 100, Text("\x02z")});
    // First code 300: byte 0x2C; 259 then spells chain(300) (300 never
    // defined: prefix 0, suffix 0, so 0 0) and 0x2C.
    cases.push_back(
        {"OddFirstCodeThenUndefined", Plain(4, {300, 259}), 100, Bytes{0x2C, 0, 0, 0x2C}});
    // Block 1 defines 259=(a,b), 260=(b,a), 261=(259,c); block 2 starts with
    // 260 (byte 0x04), defines 259=(260,x), and 259 walks 259, 260, b: "bax".
    cases.push_back({"OddFirstCodeWalksOldEntries",
                     Plain(10, {'a', 'b', 259, 'c', 258, 260, 'x', 259}), 100,
                     Text("ababc\x04xbax")});
    // 262 leaves 262 as the previous code, so 260 = (262, a); 260 then spells
    // 0 0 a (262 not yet defined), but once 262 = (b, 0) is defined, 263
    // spells chain(260) = b 0 a and the first byte 0.
    cases.push_back({"ChainThroughAnEntryDefinedLater", Plain(12, {'b', 262, 'a', 'b', 260, 263}),
                     100, Bytes{'b', 'b', 'b', 'a', 'b', 0, 0, 'a', 'b', 0, 'a', 0}});

    {
        // Block 1 spells a-z (259 = ab ... 262 = de ...); block 2 (x y z w,
        // fast codes) redefines 259-261 and ends in a reset that leaves 262
        // as block 1 made it, though the next definition was due there.
        // Block 3 starts with 262 (byte 0x06), then 259 walks 262 (d, and
        // its last byte e from where it stands) and adds the first byte; the
        // letters after it keep the reset well inside the stored bytes.
        LzwCodeWriter writer(100, false);
        for (uint32_t letter = 'a'; letter <= 'z'; ++letter)
            writer.Code(letter, 9);
        writer.Codes(
            {258, 'x', 'y', 'z', 'w', 258, 262, 259, 'q', 'r', 's', 't', 'u', 'v', 258, 256}, 9);
        cases.push_back({"ResetAfterFastCodesLeavesTheNextEntry", writer.Finish(), 1000,
                         WithZeros("abcdefghijklmnopqrstuvwxyzxyzw\x06"
                                   "de\x06qrstuv",
                                   100)});
    }

    // The decoder's limits: each ends decoding, the rest stays zero.
    cases.push_back({"StreamRunsOut", Plain(10, {'a', 'b', 'c', 'd'}), 100, WithZeros("abcd", 10)});
    cases.push_back({"StoredBytesBelowFour", Bytes{5, 0}, 100, std::nullopt});
    cases.push_back({"AcpHeaderWithoutSize", Bytes{'a', 'c', 'p', 0, 0, 1}, 100, std::nullopt});
    {
        std::vector<std::pair<uint32_t, uint32_t>> codes{{'a', 9}};
        for (uint32_t width = 9; width < 32; ++width)
            codes.push_back({257, width});
        auto atWidth32 = codes;
        atWidth32.push_back({'b', 32});
        cases.push_back({"WidthReaches32", Widths(4, atWidth32), 100, WithZeros("ab", 4)});
        codes.push_back({257, 32});
        codes.push_back({'b', 32});
        codes.push_back({'b', 32});
        cases.push_back({"WidthAbove32", Widths(4, codes), 100, WithZeros("a", 4)});
    }
    // a, widen to 16 bits, 40000 (undefined: "aa", and the previous code
    // becomes 40000), 50000 (undefined: walks 40000, beyond the dictionary).
    cases.push_back({"ChainReachesBeyondDictionary",
                     Widths(8, {{'a', 9},
                                {257, 9},
                                {257, 10},
                                {257, 11},
                                {257, 12},
                                {257, 13},
                                {257, 14},
                                {257, 15},
                                {40000, 16},
                                {50000, 16},
                                {'z', 16}}),
                     100, WithZeros("aaa", 8)});
    // Block 2 starts with 261 (=(259,c) from block 1) and defines 259=(261,x):
    // 259 then walks 259, 261, 259, ... and never comes down to a byte.
    cases.push_back({"ChainCycle", Plain(20, {'a', 'b', 259, 'c', 258, 261, 'x', 259, 'q'}), 100,
                     WithZeros("ababc\x05x", 20)});
    {
        // a, then literals b define 259..35022; the next one would define 35023.
        LzwCodeWriter writer(40000, false);
        writer.Code('a', 9);
        for (int i = 0; i < 34765 + 10; ++i)
            writer.Code('b', 9);
        Bytes expected(40000, 0);
        expected[0] = 'a';
        std::fill(expected.begin() + 1, expected.begin() + 1 + 34765, 'b');
        cases.push_back({"DefinitionPast35022", writer.Finish(), 40000, expected});
    }
    return cases;
}

class LzwStreamCase : public ::testing::TestWithParam<StreamCase> {};

TEST_P(LzwStreamCase, EveryDecoderAgrees) {
    const StreamCase& c = GetParam();
    EXPECT_EQ(OracleDecode(c.stored, c.cap), c.expected) << "oracle";
    EXPECT_EQ(FastDecode(c.stored, c.cap), c.expected) << "fast expander";

    Decoded decoded = DecodeThroughFile(c.stored, c.cap);
    if (c.expected) {
        EXPECT_EQ(decoded.result, ResultOk);
        EXPECT_EQ(decoded.bytes, c.expected) << "DecodeMember";
    } else {
        EXPECT_EQ(decoded.result, ResultUnknownFormat) << "DecodeMember, with a null handle";
    }

    for (uint32_t cap : {1u, 14u, 32u}) {
        uint32_t peekCap = std::min(cap, c.cap);
        std::optional<Bytes> wanted = OracleDecodeMember(c.stored, peekCap);
        Decoded peeked = PeekThroughFile(c.stored, peekCap);
        EXPECT_EQ(peeked.result, wanted ? ResultOk : ResultUnknownFormat) << "peek cap " << cap;
        EXPECT_EQ(peeked.bytes, wanted) << "peek cap " << cap;
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, LzwStreamCase, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
