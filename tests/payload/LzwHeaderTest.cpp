// The one reading of a member's header, which the decoder, the listing's
// peek and the BIN and VCT listings share: the edge rules in one table.
#include "payload/LzwHeader.h"
#include "payload/LzwFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace quorlend;

struct HeaderCase {
    const char* name;
    std::vector<uint8_t> bytes; // the bytes available to the reader
    bool whole;
    uint32_t declaredSize;
    uint32_t size;
};

TEST(LzwHeader, EdgeRules) {
    const HeaderCase cases[] = {
        {"PlainLittleEndian", {0x10, 0x20, 0x30, 0x40, 0xFF}, true, 0x40302010, 4},
        {"PlainExactlyFourBytes", {3, 0, 0, 0}, true, 3, 4},
        {"PlainZero", {0, 0, 0, 0}, true, 0, 4},
        {"AcpBigEndian", {'a', 'c', 'p', 0, 0, 0, 1, 0}, true, 256, 8},
        // A plain size of 7365473 spells "acp\0": the next four bytes are the size.
        {"PlainSizeThatSpellsAcp", {0x61, 0x63, 0x70, 0x00, 0, 0, 0, 2, 0x20}, true, 2, 8},
        {"AcpUpperCaseIsPlain", {'A', 'C', 'P', 0, 0, 0, 1, 0}, true, 0x00504341, 4},
        {"Empty", {}, false, 0, 0},
        {"ThreeBytes", {3, 0, 0}, false, 0, 0},
        {"AcpWithoutSize", {'a', 'c', 'p', 0}, false, 0, 0},
        {"AcpSizeCutShort", {'a', 'c', 'p', 0, 0, 0, 1}, false, 0, 0},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        LzwHeader header{0xDEADBEEF, 0xDEADBEEF};
        ASSERT_EQ(ParseLzwHeader(c.bytes.data(), uint32_t(c.bytes.size()), header), c.whole);
        if (c.whole) {
            EXPECT_EQ(header.declaredSize, c.declaredSize);
            EXPECT_EQ(header.size, c.size);
        } else {
            EXPECT_EQ(header.declaredSize, 0xDEADBEEFu) << "untouched";
            EXPECT_EQ(header.size, 0xDEADBEEFu) << "untouched";
        }
    }
}

} // namespace
