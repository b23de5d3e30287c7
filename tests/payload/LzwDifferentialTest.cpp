// The fast decoder against the plain oracle: prose-like text and
// program-like bytes through the project's encoder in every form, random code
// streams, every prefix of a stream and every small cap, strings longer than
// a copy chunk at every place the block or the stored bytes can end, and
// every code width.
#include "payload/LzwBound.h"
#include "payload/LzwWorkAreaKeep.h"
#include "tests/payload/DecodeHelpers.h"
#include "tests/payload/LzwOracle.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/SampleData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

using quorlend::ResultOk;
using namespace quorlend::testing;

// Equal blocks, or where they first part.
::testing::AssertionResult SameBlock(const std::optional<Bytes>& fast,
                                     const std::optional<Bytes>& oracle) {
    if (fast == oracle)
        return ::testing::AssertionSuccess();
    if (!fast || !oracle)
        return ::testing::AssertionFailure()
               << (fast ? "only the fast decoder" : "only the oracle") << " gave a block";
    if (fast->size() != oracle->size())
        return ::testing::AssertionFailure()
               << "sizes " << fast->size() << " and " << oracle->size();
    size_t at = 0;
    while ((*fast)[at] == (*oracle)[at])
        ++at;
    return ::testing::AssertionFailure() << "first difference at byte " << at << ": "
                                         << int((*fast)[at]) << " against " << int((*oracle)[at]);
}

struct EncoderForm {
    const char* name;
    LzwEncodeOptions options;
};

std::vector<EncoderForm> Forms() {
    LzwEncodeOptions acp;
    acp.acpForm = true;
    LzwEncodeOptions smallDictionary;
    smallDictionary.maxCode = 600;
    LzwEncodeOptions resetBy256;
    resetBy256.resetEveryCodes = 1000;
    resetBy256.resetWith256 = true;
    LzwEncodeOptions noEndMark;
    noEndMark.endMark = false;
    return {{"plain", {}},
            {"acp", acp},
            {"small dictionary", smallDictionary},
            {"reset by 256", resetBy256},
            {"no end mark", noEndMark}};
}

TEST(LzwRoundTrip, SamplesInEveryForm) {
    for (const Sample& sample : RoundTripSamples()) {
        const Bytes& data = sample.bytes;
        for (const EncoderForm& form : Forms()) {
            SCOPED_TRACE(std::string(sample.name) + ", " + form.name);
            Bytes stored = LzwEncode(data, form.options);
            EXPECT_EQ(FastDecode(stored, uint32_t(data.size())), data);
            EXPECT_EQ(OracleDecode(stored, uint32_t(data.size())), data);
        }
    }
}

// The round trips keep their power only while the text gives long strings
// and the program-like bytes fill the dictionary with short ones.
TEST(LzwRoundTrip, SamplesCompressAsTheirKindDoes) {
    for (const Sample& sample : RoundTripSamples()) {
        SCOPED_TRACE(sample.name);
        const size_t stored = LzwEncode(sample.bytes).size();
        if (sample.text)
            EXPECT_LT(stored, sample.bytes.size() / 2);
        else
            EXPECT_GT(stored, sample.bytes.size());
    }
}

TEST(LzwRoundTrip, WholeDictionaryAndRepetitiveData) {
    // Long runs make long strings; varied bytes fill the dictionary to 35022.
    std::mt19937 random(7);
    Bytes data;
    for (int i = 0; i < 200000; ++i)
        data.push_back(uint8_t(random() % 7 == 0 ? random() : 'a'));
    data.insert(data.end(), 100000, 'z');
    for (const EncoderForm& form : Forms()) {
        SCOPED_TRACE(form.name);
        Bytes stored = LzwEncode(data, form.options);
        EXPECT_EQ(FastDecode(stored, uint32_t(data.size())), data);
    }
    Decoded decoded = DecodeThroughFile(LzwEncode(data), uint32_t(data.size()));
    EXPECT_EQ(decoded.result, ResultOk);
    EXPECT_EQ(decoded.bytes, data);
}

// A stream of codes chosen at random but mostly of the width the decoder
// expects, with 256, 257 and 258 sprinkled in and codes around nextCode.
Bytes RandomCodeStream(std::mt19937& random, uint32_t declared, uint32_t codes) {
    LzwCodeWriter writer(declared, random() % 4 == 0);
    uint32_t width = 9;
    uint32_t next = 259;
    bool blockStart = true;
    for (uint32_t i = 0; i < codes; ++i) {
        uint32_t roll = random() % 100;
        uint32_t limit = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
        uint32_t code;
        if (roll < 50)
            code = random() % 256;
        else if (roll < 75)
            code = 259 + random() % (next - 259 + 3);
        else if (roll < 79)
            code = 257;
        else if (roll < 82)
            code = 258;
        else if (roll < 84)
            code = 256;
        else
            code = uint32_t(random());
        if (code > limit)
            code &= limit;
        writer.Code(code, width);
        if (blockStart) {
            blockStart = code == 256;
            if (!blockStart)
                next = 259;
            continue;
        }
        if (code == 257) {
            width = width < 32 ? width + 1 : 32;
        } else if (code == 256 || code == 258) {
            width = 9;
            blockStart = true;
        } else {
            ++next;
        }
    }
    return writer.Finish();
}

TEST(LzwDifferential, RandomCodeStreamsMatchTheOracle) {
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        uint32_t declared = 1 + random() % 3000;
        Bytes stored = RandomCodeStream(random, declared, 1 + random() % 600);
        uint32_t cap = round % 3 == 0 ? declared : 1 + random() % (declared + 10);
        SCOPED_TRACE(round);
        ASSERT_TRUE(SameBlock(FastDecode(stored, cap), OracleDecode(stored, cap)));
    }
}

// Few letters and codes just above 259 make chains through entries that are
// defined later, cycles and undefined codes.
TEST(LzwDifferential, SmallAlphabetStreamsMatchTheOracle) {
    std::mt19937 random(1);
    for (int round = 0; round < 20000; ++round) {
        uint32_t declared = 1 + random() % 60;
        LzwCodeWriter writer(declared, false);
        for (uint32_t i = 0, count = 1 + random() % 14; i < count; ++i) {
            uint32_t roll = random() % 10;
            writer.Code(roll < 4   ? 'a' + random() % 3
                        : roll < 8 ? 259 + random() % 6
                                   : 256 + random() % 3,
                        9);
        }
        Bytes stored = writer.Finish();
        SCOPED_TRACE(round);
        ASSERT_TRUE(SameBlock(FastDecode(stored, declared), OracleDecode(stored, declared)));
    }
}

// No stream makes more bytes than its stored size allows (LzwBound.h):
// random code streams, and few letters with codes just above 259 and odd
// first codes, which make long strings from few codes, each given room for
// more than the bound.
TEST(LzwDifferential, NoStreamProducesMoreThanItsStoredSizeAllows) {
    std::mt19937 random(31337);
    for (int round = 0; round < 4000; ++round) {
        Bytes stored;
        if (round % 2 == 0) {
            stored = RandomCodeStream(random, 0, 1 + random() % 300);
        } else {
            LzwCodeWriter writer(0, random() % 4 == 0);
            for (uint32_t i = 0, count = 1 + random() % 40; i < count; ++i) {
                uint32_t roll = random() % 10;
                writer.Code(roll < 2   ? 'a' + random() % 3
                            : roll < 8 ? 259 + i - random() % 3
                            : roll < 9 ? 259 + random() % 253
                                       : 256 + random() % 3,
                            9);
            }
            stored = writer.Finish();
        }
        const bool acp =
            std::equal(stored.begin(), stored.begin() + 4, reinterpret_cast<const uint8_t*>("acp"));
        const uint32_t header = acp ? quorlend::LzwAcpHeaderSize : quorlend::LzwPlainHeaderSize;
        const uint64_t most = quorlend::LzwMostBytesFromCodes(
            quorlend::LzwMostCodes(uint32_t(stored.size()), header));
        // Room for more than the bound: the declared size, big-endian in "acp".
        const uint32_t room = uint32_t(most) + 100;
        if (acp)
            for (int i = 0; i < 4; ++i)
                stored[4 + i] = uint8_t(room >> (24 - 8 * i));
        else
            for (int i = 0; i < 4; ++i)
                stored[i] = uint8_t(room >> (8 * i));
        SCOPED_TRACE(round);
        uint32_t produced = 0;
        ASSERT_TRUE(FastDecode(stored, room, &produced));
        ASSERT_LE(produced, most);
    }
}

TEST(LzwDifferential, RandomBytesMatchTheOracle) {
    std::mt19937 random(999);
    for (int round = 0; round < 3000; ++round) {
        Bytes stored(random() % 400);
        for (uint8_t& b : stored)
            b = uint8_t(random());
        if (stored.size() >= 4 && round % 2 == 0) { // a sane declared size
            stored[2] = 0;
            stored[3] = 0;
        }
        uint32_t cap = random() % 70000;
        SCOPED_TRACE(round);
        ASSERT_TRUE(SameBlock(FastDecode(stored, cap), OracleDecode(stored, cap)));
    }
}

TEST(LzwDifferential, ThroughFilesDecodeMemberAndPeekMatchTheOracle) {
    std::mt19937 random(4242);
    for (int round = 0; round < 150; ++round) {
        uint32_t declared = 1 + random() % 200;
        Bytes stored = RandomCodeStream(random, declared, 1 + random() % 120);
        SCOPED_TRACE(round);
        std::optional<Bytes> whole = OracleDecodeMember(stored, declared);
        Decoded decoded = DecodeThroughFile(stored, declared);
        if (whole && whole->size() > 32 &&
            std::equal(whole->begin(), whole->begin() + 4,
                       reinterpret_cast<const uint8_t*>("DIFF")))
            continue; // would be converted
        EXPECT_EQ(decoded.bytes, whole);
        uint32_t cap = 1 + random() % 32;
        EXPECT_EQ(PeekThroughFile(stored, cap).bytes, OracleDecodeMember(stored, cap));
    }
}

// Work areas kept from one member for the next hold the earlier member's
// entries and suffixes: a member that fills the whole dictionary, then
// random code streams (codes just above nextCode, odd first codes, chains
// through entries never defined in their own run), each against the oracle.
TEST(LzwDifferential, KeptWorkAreasCarryNothingIntoTheNextMember) {
    quorlend::KeepLzwWorkAreas();
    std::mt19937 random(777);
    Bytes full;
    for (int i = 0; i < 200000; ++i)
        full.push_back(uint8_t(random() % 5 == 0 ? random() : 'a' + random() % 3));
    EXPECT_EQ(DecodeThroughFile(LzwEncode(full), uint32_t(full.size())).bytes, full);
    for (int round = 0; round < 300; ++round) {
        uint32_t declared = 1 + random() % 400;
        Bytes stored = RandomCodeStream(random, declared, 1 + random() % 200);
        SCOPED_TRACE(round);
        std::optional<Bytes> expected = OracleDecodeMember(stored, declared);
        if (expected && expected->size() > 32 &&
            std::equal(expected->begin(), expected->begin() + 4,
                       reinterpret_cast<const uint8_t*>("DIFF")))
            continue; // would be converted
        Decoded decoded = DecodeThroughFile(stored, declared);
        ASSERT_TRUE(SameBlock(decoded.bytes, expected));
    }
    quorlend::ReleaseKeptLzwWorkAreas();
}

TEST(LzwDifferential, EveryPrefixOfAStream) {
    Bytes data = EnglishLikeText(3000);
    for (const EncoderForm& form : Forms()) {
        Bytes stored = LzwEncode(data, form.options);
        for (size_t length = 0; length <= stored.size(); ++length) {
            Bytes prefix(stored.begin(), stored.begin() + std::ptrdiff_t(length));
            SCOPED_TRACE(std::string(form.name) + ", prefix " + std::to_string(length));
            std::optional<Bytes> expected = OracleDecode(prefix, uint32_t(data.size()));
            ASSERT_EQ(FastDecode(prefix, uint32_t(data.size())), expected);
            // A cut stream never passes for the whole data.
            if (length + 8 < stored.size() && expected) {
                ASSERT_NE(*expected, data);
            }
            if (length < 120) {
                std::optional<Bytes> head = OracleDecodeMember(prefix, 32);
                ASSERT_EQ(PeekThroughFile(prefix, 32).bytes, head);
            }
        }
    }
}

TEST(LzwDifferential, EverySmallCap) {
    Bytes data = EnglishLikeText(700);
    Bytes stored = LzwEncode(data);
    for (uint32_t cap = 0; cap <= data.size() + 2; ++cap) {
        SCOPED_TRACE(cap);
        std::optional<Bytes> expected = OracleDecode(stored, cap);
        ASSERT_EQ(FastDecode(stored, cap), expected);
        if (cap > 0) {
            ASSERT_EQ(*expected, Bytes(data.begin(), data.begin() + std::min<size_t>(cap, 700)));
        }
        if (cap <= 40) {
            Decoded decoded = DecodeThroughFile(stored, cap);
            ASSERT_EQ(decoded.bytes, expected);
            ASSERT_EQ(PeekThroughFile(stored, cap).bytes,
                      OracleDecode(stored, std::min<uint32_t>(cap, 32)));
        }
    }
}

// Strings longer than one 16-byte copy chunk, which check their room before
// they are copied: a run of one byte (every code is the previous string and
// its first byte, growing by one), a phrase repeated (long dictionary
// strings), and the two mixed with short strings.
std::vector<std::pair<const char*, Bytes>> LongStringData() {
    const std::string phrase = "the quick brown fox jumps over the lazy dog, then again; ";
    Bytes run(4000, 'a');
    Bytes repeated;
    for (int i = 0; i < 40; ++i)
        repeated.insert(repeated.end(), phrase.begin(), phrase.end());
    Bytes mixed = EnglishLikeText(1500);
    mixed.insert(mixed.end(), run.begin(), run.begin() + 700);
    mixed.insert(mixed.end(), repeated.begin(), repeated.end());
    return {{"run of one byte", run}, {"repeated phrase", repeated}, {"mixed", mixed}};
}

TEST(LzwDifferential, LongStringsAtEveryCapAndEveryPrefix) {
    for (const auto& [name, data] : LongStringData()) {
        const Bytes stored = LzwEncode(data);
        const uint32_t size = uint32_t(data.size());
        for (uint32_t cap = 1; cap <= size + 1; ++cap) {
            SCOPED_TRACE(std::string(name) + ", cap " + std::to_string(cap));
            ASSERT_TRUE(SameBlock(FastDecode(stored, cap), OracleDecode(stored, cap)));
        }
        ASSERT_EQ(FastDecode(stored, size), data);
        for (size_t length = 4; length <= stored.size(); ++length) {
            Bytes prefix(stored.begin(), stored.begin() + std::ptrdiff_t(length));
            SCOPED_TRACE(std::string(name) + ", prefix " + std::to_string(length));
            ASSERT_TRUE(SameBlock(FastDecode(prefix, size), OracleDecode(prefix, size)));
        }
    }
}

// One block at each width from 9 to 32: 'a', widened, then codes 259, 260,
// ... each equal to nextCode (strings of 2, 3, ... 'a's), a few byte codes
// and codes of earlier entries, then the end. The code loop reads a code
// from a whole word of stored bytes wherever it starts in a byte.
TEST(LzwDifferential, EveryCodeWidth) {
    for (uint32_t width = 9; width <= 32; ++width) {
        // 2500 declared bytes: within what the 70 codes of the 9-bit stream
        // can produce (2554), and more than they do.
        LzwCodeWriter writer(2500, width % 2 == 0);
        writer.Code('a', 9);
        for (uint32_t w = 9; w < width; ++w)
            writer.Code(257, w);
        for (uint32_t code = 259; code < 259 + 60; ++code)
            writer.Code(code, width);
        for (uint32_t code : {uint32_t('b'), 262u, uint32_t('c'), 300u, 259u, 318u, 319u})
            writer.Code(code, width);
        writer.Code(258, width).Code(256, 9);
        const Bytes stored = writer.Finish();
        SCOPED_TRACE(width);
        const std::optional<Bytes> expected = OracleDecode(stored, 2500);
        ASSERT_TRUE(expected);
        // 1 + (2 + 3 + ... + 61), then 262 (5), 300 (43), 259 (2), 318 (61), 319 (61 and b).
        ASSERT_EQ(std::count(expected->begin(), expected->end(), 'a'), 2063);
        ASSERT_TRUE(SameBlock(FastDecode(stored, 2500), expected));
        ASSERT_TRUE(SameBlock(DecodeThroughFile(stored, 2500).bytes, expected));
    }
}

} // namespace
