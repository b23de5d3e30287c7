// The most decoded bytes a member's stored size allows: streams that reach
// it are delivered, one byte more is refused by DecodeMember and the peek
// before anything is decoded; below it a stream that ends early still fills
// the rest with zeros, and long runs of one byte come out whole.
#include "tests/payload/DecodeHelpers.h"
#include "tests/payload/LzwOracle.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/OverclaimingMembers.h"

#include "payload/LzwBound.h"
#include "payload/LzwDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace quorlend;
using namespace quorlend::testing;

uint32_t HeaderOf(bool acpForm) {
    return acpForm ? LzwAcpHeaderSize : LzwPlainHeaderSize;
}

// The bound summed code by code: the first code 1 byte, code i at most i + 1
// and none more than the longest string.
TEST(LzwBound, ClosedFormMatchesCountingCodeByCode) {
    uint64_t most = 0;
    for (uint64_t codes = 0; codes <= LzwLongestString + 1000; ++codes) {
        if (codes > 0)
            most += codes == 1 ? 1 : std::min<uint64_t>(codes + 1, LzwLongestString);
        ASSERT_EQ(LzwMostBytesFromCodes(codes), most) << codes << " codes";
    }
}

struct BoundCase {
    const char* name;
    bool acpForm;
    uint32_t codes;
};

void PrintTo(const BoundCase& c, std::ostream* os) {
    *os << c.name;
}

// A stream that makes the most bytes `codes` 9-bit codes can: the first code
// 511 (not defined before the stream ends: its chain spells 0 0), then 259,
// 260, ..., each equal to nextCode, the previous string and one byte more:
// 1, 3, 4, 5, ... bytes. (A first code the stream defines on the way, such
// as 300, closes a cycle there, which ends decoding.)
Bytes StreamAtTheBound(const BoundCase& c, uint32_t declared) {
    LzwCodeWriter writer(declared, c.acpForm);
    writer.Code(511, 9);
    for (uint32_t code = 259; code < 259 + c.codes - 1; ++code)
        writer.Code(code, 9);
    return writer.Finish();
}

class LzwBoundCase : public ::testing::TestWithParam<BoundCase> {};

TEST_P(LzwBoundCase, DeliveredAtTheBoundRefusedOnePast) {
    const BoundCase& c = GetParam();
    const uint64_t most = LzwMostBytesFromCodes(c.codes);
    ASSERT_LT(most, 0xFFFFFFFFu);
    const uint32_t bound = uint32_t(most);

    const Bytes atBound = StreamAtTheBound(c, bound);
    // The padding of the last byte holds no further code.
    ASSERT_EQ(LzwMostCodes(uint32_t(atBound.size()), HeaderOf(c.acpForm)), c.codes);
    uint32_t produced = 0;
    const std::optional<Bytes> expanded = FastDecode(atBound, bound, &produced);
    ASSERT_TRUE(expanded);
    EXPECT_EQ(produced, bound) << "the codes do not make the most bytes";
    EXPECT_EQ(OracleDecode(atBound, bound), expanded);
    const Decoded delivered = DecodeThroughFile(atBound, UncappedOutput);
    EXPECT_EQ(delivered.result, ResultOk);
    EXPECT_EQ(delivered.bytes, expanded);
    EXPECT_EQ(PeekThroughFile(atBound, 32).result, ResultOk);

    const Bytes onePast = StreamAtTheBound(c, bound + 1);
    ASSERT_EQ(onePast.size(), atBound.size());
    // The codes decode as before; the size they are said to make is refused.
    EXPECT_TRUE(OracleDecode(onePast, bound + 1));
    EXPECT_FALSE(OracleDecodeMember(onePast, bound + 1));
    for (uint32_t cap : {1u, 32u, bound + 1, UncappedOutput}) {
        SCOPED_TRACE(cap);
        const Decoded refused = DecodeThroughFile(onePast, cap);
        EXPECT_EQ(refused.result, ResultUnknownFormat) << "with a null handle";
        EXPECT_FALSE(refused.bytes);
    }
    EXPECT_EQ(PeekThroughFile(onePast, 32).result, ResultUnknownFormat);
    EXPECT_EQ(PeekThroughFile(onePast, 1).result, ResultUnknownFormat);
}

INSTANTIATE_TEST_SUITE_P(Streams, LzwBoundCase,
                         ::testing::Values(BoundCase{"OneCode", false, 1},
                                           BoundCase{"TwoCodes", false, 2},
                                           BoundCase{"AcpForm", true, 40},
                                           BoundCase{"PlainForm", false, 97},
                                           // The last code is 511, the widest of 9 bits.
                                           BoundCase{"EveryNineBitCode", false, 254},
                                           BoundCase{"EveryNineBitCodeAcp", true, 254}),
                         [](const auto& info) { return std::string(info.param.name); });

// The bound counts the stored bytes, not the codes a stream uses: 'a' and the
// end (256 256) in 16 stored bytes, 10 codes' worth, may declare up to 64
// bytes and gets the rest as zeros; 65 is refused.
TEST(LzwBound, StreamEndingEarlyUnderTheBoundFillsZeros) {
    auto stream = [](uint32_t declared) {
        Bytes stored = LzwCodeWriter(declared, false).Codes({'a', 256, 256}, 9).Finish();
        stored.resize(16, 0);
        return stored;
    };
    ASSERT_EQ(LzwMostCodes(uint32_t(stream(0).size()), LzwPlainHeaderSize), 10u);
    ASSERT_EQ(LzwMostBytesFromCodes(10), 64u);
    Bytes expected(64, 0);
    expected[0] = 'a';
    const Decoded delivered = DecodeThroughFile(stream(64), UncappedOutput);
    EXPECT_EQ(delivered.result, ResultOk);
    EXPECT_EQ(delivered.bytes, expected);
    EXPECT_EQ(DecodeThroughFile(stream(65), UncappedOutput).result, ResultUnknownFormat);
}

// A run of 33,558,528 bytes from 8192 codes of up to 14 bits compresses more
// than two thousand to one and is delivered whole, in both forms.
TEST(LzwBound, LongRunsOfOneByteAreDelivered) {
    for (bool acpForm : {false, true}) {
        SCOPED_TRACE(acpForm ? "acp" : "plain");
        const Bytes stored = RunOfOneByte('r', 8192, acpForm);
        const uint32_t size = 8192u * 8193u / 2;
        ASSERT_GT(size / stored.size(), 2000u);
        const Decoded delivered = DecodeThroughFile(stored, UncappedOutput);
        ASSERT_EQ(delivered.result, ResultOk);
        ASSERT_TRUE(delivered.bytes);
        EXPECT_EQ(delivered.bytes->size(), size);
        EXPECT_EQ(size_t(std::count(delivered.bytes->begin(), delivered.bytes->end(), 'r')),
                  size_t(size));
    }
}

// The member that once came out as 2 GiB of zeros: 6 stored bytes, one code.
TEST(LzwBound, MemberClaimingTwoGigabytesFromSixBytesIsRefused) {
    const Bytes stored = OverclaimingMember();
    ASSERT_EQ(stored.size(), 6u);
    EXPECT_EQ(DecodeThroughFile(stored, UncappedOutput).result, ResultUnknownFormat);
    EXPECT_EQ(DecodeThroughFile(stored, 32).result, ResultUnknownFormat);
    EXPECT_EQ(PeekThroughFile(stored, 32).result, ResultUnknownFormat);
}

} // namespace
