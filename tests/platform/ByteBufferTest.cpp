// The growing buffer the encoders and writers append to: doubling keeps
// appending linear, and a buffer may grow to the largest block there is.
#include "common/ByteBuffer.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

namespace quorlend {
namespace {

// (The sizes past a gibibyte are not allocated here: the growth asked for
// is what went wrong, and it is what is checked.)
TEST(ByteBuffer, GrowsByDoublingUpToTheLargestBlock) {
    struct Case {
        uint32_t capacity, needed, grown;
    } cases[] = {
        {0, 1, 4096},
        {0, 5000, 8192},
        {4096, 4097, 8192},
        {100, 200, 4096},
        {1u << 30, (1u << 30) + 1, platform::LargestBlock},
        {0, 0x60000000, platform::LargestBlock},
        {0, platform::LargestBlock, platform::LargestBlock},
        {0x7FFFF000, 0x80000000, 0},
        {0, 0xFFFFFFFF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ByteBuffer::GrownCapacity(c.capacity, c.needed), c.grown)
            << c.capacity << " to " << c.needed;
}

TEST(ByteBuffer, KeepsWhatWasAppendedAcrossGrowths) {
    ByteBuffer buffer;
    for (uint32_t i = 0; i < 10000; ++i)
        ASSERT_TRUE(buffer.AppendByte(uint8_t(i * 7)));
    ASSERT_EQ(buffer.size(), 10000u);
    EXPECT_EQ(buffer.capacity(), 16384u);
    for (uint32_t i = 0; i < 10000; ++i)
        ASSERT_EQ(buffer.data()[i], uint8_t(i * 7)) << i;
    EXPECT_FALSE(buffer.Reserve(0xFFFFFFFF));
    EXPECT_EQ(buffer.size(), 10000u);
}

} // namespace
} // namespace quorlend
