// The library's LZW encoder: every input of the table decodes, through the
// module's own decoder, to exactly itself in both header forms, and the
// stream is the one a plain greedy encoder of this variant writes, byte for
// byte. Refusals and the failure of each allocation give their codes.
#include "payload/LzwEncoder.h"
#include "payload/LzwDecoder.h"
#include "platform/FaultHooks.h"
#include "tests/payload/DecodeHelpers.h"
#include "tests/payload/LzwGreedyOracle.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/RoundTripTally.h"
#include "tests/support/SampleData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

using namespace quorlend;
using namespace quorlend::testing;

Bytes Run(uint8_t value, size_t count) {
    return Bytes(count, value);
}

// Runs of one byte spell the longest strings: a block that defines entries
// up to lastEntry ends in a string of lastEntry - LzwFirstEntry + 2 bytes,
// after a run of 1 + 2 + ... of them. The whole dictionary takes a run of
// 604 MB; the form with a 1000-entry one shows the same at 275 KB.
constexpr uint32_t ShortDictionary = 1000;
constexpr size_t LongestRun =
    size_t(ShortDictionary - LzwFirstEntry + 2) * (ShortDictionary - LzwFirstEntry + 3) / 2;

struct Input {
    const char* name;
    Bytes bytes;
};

std::vector<Input> Inputs() {
    std::mt19937 random(20);
    Bytes noise(300000);
    for (uint8_t& b : noise)
        b = uint8_t(random());
    Bytes everyByte(256);
    for (uint32_t i = 0; i < 256; ++i)
        everyByte[i] = uint8_t(i);
    // 253 new strings from distinct pairs take nextCode to 512: the first
    // code that needs 10 bits, and one before it that does not.
    Bytes toWidth10;
    for (uint32_t i = 0; i < 300; ++i) {
        toWidth10.push_back(uint8_t(i));
        toWidth10.push_back(uint8_t(i * 7 + 1));
    }
    Bytes runs;
    for (uint32_t i = 0; i < 40; ++i)
        runs.insert(runs.end(), 1 + i * 97 % 500, uint8_t(i % 3));
    // Rows of a smooth 24-bit picture with a little noise: short strings,
    // most of them ending at their second or third byte.
    Bytes rows;
    for (uint32_t pixel = 0; pixel < 120000; ++pixel) {
        const uint32_t x = pixel % 512, y = pixel / 512, noise = random() % 5;
        for (uint32_t channel : {x / 4, y / 3, (x + y) / 8})
            rows.push_back(uint8_t(channel + noise));
    }
    return {
        {"one byte", {0x41}},
        {"two equal bytes", {0x41, 0x41}},
        {"a code used as soon as it is defined", Run('A', 3)},
        {"every byte value", everyByte},
        {"through 511 to 10-bit codes", toWidth10},
        {"text", EnglishLikeText(100000)},
        {"program-like bytes", BinaryLikeBytes(120000)},
        {"noise: several full dictionaries, 16-bit codes", noise},
        {"runs of various lengths", runs},
        {"image rows: several full dictionaries", rows},
        {"a run whose last string is the longest", Run(0x5A, LongestRun)},
        {"a run past a dictionary reset", Run(0x5A, LongestRun + 40000)},
    };
}

struct Form {
    const char* name;
    LzwEncodeOptions options;
};

std::vector<Form> Forms() {
    LzwEncodeOptions acp;
    acp.acpForm = true;
    LzwEncodeOptions small;
    small.maxCode = LzwFirstEntry; // a reset after every second code
    LzwEncodeOptions every3;
    every3.resetEveryCodes = 3;
    every3.resetWith256 = true;
    LzwEncodeOptions shortDictionary;
    shortDictionary.maxCode = ShortDictionary;
    LzwEncodeOptions unmarked;
    unmarked.endMark = false;
    unmarked.acpForm = true;
    return {{"plain", {}},
            {"acp", acp},
            {"one entry a block", small},
            {"1000 entries", shortDictionary},
            {"256 every 3 codes", every3},
            {"acp without end mark", unmarked}};
}

TEST(LzwEncoder, EveryInputDecodesToItselfAndIsTheGreedyStream) {
    for (const Input& input : Inputs())
        for (const Form& form : Forms()) {
            SCOPED_TRACE(std::string(input.name) + ", " + form.name);
            Bytes stored = LzwEncode(input.bytes, form.options);
            EXPECT_EQ(stored, OracleGreedyEncode(input.bytes, form.options));
            Decoded decoded = DecodeThroughFile(stored, UncappedOutput);
            ASSERT_EQ(decoded.result, ResultOk);
            EXPECT_TRUE(decoded.bytes == input.bytes);
            if (decoded.bytes == input.bytes)
                CountCodecRoundTrip("LZW", input.bytes.size());
        }
}

TEST(LzwEncoder, EmptyInputIsTheEndCodeAlone) {
    ByteBuffer stored;
    ASSERT_EQ(EncodeLzwMember(nullptr, 0, {}, stored), ResultOk);
    // Size 0, then 256 in 9 bits: 1000 0000 0(000 0000).
    EXPECT_EQ(Bytes(stored.data(), stored.data() + stored.size()), (Bytes{0, 0, 0, 0, 0x80, 0x00}));
}

TEST(LzwEncoder, OneEncoderServesManyMembers) {
    // The kept tables hold what earlier members and blocks left: none of it
    // may count in a later block (more than 255 blocks, in case a block's
    // mark wraps), so every stream is still the greedy one.
    LzwEncoder encoder;
    LzwEncoding tiny;
    tiny.lastEntry = LzwFirstEntry;
    LzwEncodeOptions tinyOptions;
    tinyOptions.maxCode = LzwFirstEntry;
    ByteBuffer stored;
    for (uint32_t member = 0; member < 40; ++member) {
        Bytes data = BinaryLikeBytes(200 + member * 13, member + 1);
        ASSERT_EQ(encoder.Encode(data.data(), uint32_t(data.size()),
                                 member % 2 ? tiny : LzwEncoding{}, stored),
                  ResultOk);
        const Bytes bytes(stored.data(), stored.data() + stored.size());
        EXPECT_EQ(bytes, OracleGreedyEncode(data, member % 2 ? tinyOptions : LzwEncodeOptions{}))
            << "member " << member;
        Decoded decoded = DecodeThroughFile(bytes, UncappedOutput);
        ASSERT_TRUE(decoded.bytes == data) << "member " << member;
        CountCodecRoundTrip("LZW", data.size());
    }
}

// A sink that keeps what it is handed, or refuses the piece numbered refuse.
struct Collected {
    Bytes bytes;
    uint32_t pieces = 0;
    uint32_t largest = 0;
    uint32_t refuse = UINT32_MAX;
};

bool Collect(void* context, const uint8_t* bytes, uint32_t count) {
    auto& collected = *static_cast<Collected*>(context);
    if (collected.pieces++ == collected.refuse)
        return false;
    collected.bytes.insert(collected.bytes.end(), bytes, bytes + count);
    collected.largest = std::max(collected.largest, count);
    return true;
}

TEST(LzwEncoder, ASinkIsHandedTheSameStreamInPieces) {
    // Noise makes a stream of several pieces; the tiny dictionary puts a
    // reset after every code; the empty input is the header and one code.
    LzwEncoding tiny;
    tiny.lastEntry = LzwFirstEntry;
    LzwEncoding acp;
    acp.form = LzwHeaderForm::Acp;
    std::mt19937 random(7);
    Bytes noise(200000);
    for (uint8_t& b : noise)
        b = uint8_t(random());
    const struct {
        const char* name;
        Bytes data;
        LzwEncoding encoding;
    } cases[] = {
        {"noise", noise, {}},
        {"text, acp", EnglishLikeText(150000), acp},
        {"a reset after every code", BinaryLikeBytes(90000), tiny},
        {"empty", {}, {}},
    };
    LzwEncoder encoder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ByteBuffer whole;
        ASSERT_EQ(encoder.Encode(c.data.data(), uint32_t(c.data.size()), c.encoding, whole),
                  ResultOk);
        Collected collected;
        ASSERT_EQ(encoder.Encode(c.data.data(), uint32_t(c.data.size()), c.encoding,
                                 LzwSink{Collect, &collected}),
                  ResultOk);
        EXPECT_TRUE(collected.bytes == Bytes(whole.data(), whole.data() + whole.size()));
        EXPECT_LE(collected.largest, LzwSinkPiece);
    }
}

TEST(LzwEncoder, ASinkThatRefusesAPieceStopsTheEncoding) {
    const Bytes data = BinaryLikeBytes(300000);
    for (uint32_t refuse : {0u, 1u}) {
        Collected collected;
        collected.refuse = refuse;
        LzwEncoder encoder;
        EXPECT_EQ(
            encoder.Encode(data.data(), uint32_t(data.size()), {}, LzwSink{Collect, &collected}),
            ResultWriteError)
            << "piece " << refuse;
        EXPECT_EQ(collected.pieces, refuse + 1);
    }
}

TEST(LzwEncoder, RefusesWhatNoStreamCarries) {
    const uint8_t byte = 1;
    struct Case {
        const char* name;
        LzwEncoding encoding;
        uint32_t size;
    };
    LzwEncoding noEntry;
    noEntry.lastEntry = LzwFirstEntry - 1;
    LzwEncoding pastDictionary;
    pastDictionary.lastEntry = LzwLastEntry + 1;
    const Case cases[] = {
        {"a plain size that reads as \"acp\"", {}, LzwSizeReadAsAcp},
        {"a block without entries", noEntry, 1},
        {"entries past the dictionary", pastDictionary, 1},
    };
    for (const Case& c : cases) {
        ByteBuffer stored;
        // The size is refused before any byte is read, so one byte stands for all.
        EXPECT_EQ(EncodeLzwMember(&byte, c.size, c.encoding, stored), ResultUnknownFormat)
            << c.name;
        EXPECT_EQ(stored.size(), 0u) << c.name;
    }
    EXPECT_FALSE(LzwFormCarries(LzwHeaderForm::Plain, LzwSizeReadAsAcp));
    EXPECT_TRUE(LzwFormCarries(LzwHeaderForm::Acp, LzwSizeReadAsAcp));
}

TEST(LzwEncoder, EachFailedAllocationIsNoMemory) {
    // Noise stores more bytes than it has, so that the output grows past
    // the room it starts with.
    const Bytes data = RandomBytes(60000, 3);
    SweepCounts counts = SweepFaults(
        {AllocationFails}, [] {},
        [&](const FailurePoint& point) {
            ByteBuffer stored;
            Result result = EncodeLzwMember(data.data(), uint32_t(data.size()), {}, stored);
            if (StopFault())
                EXPECT_EQ(result, ResultNoMemory) << Describe(point);
            else
                EXPECT_EQ(result, ResultOk);
        });
    EXPECT_GE(counts.total, 3u); // the tables, the output's first room and its growth
    EXPECT_EQ(platform::faults::LiveBlocks(), 0);
}

} // namespace
