// The growing buffer the encoders and writers append to: doubling keeps
// appending linear, but a doubled size that cannot be had must not fail a
// size that can.
#include "common/ByteBuffer.h"
#include "platform/FaultHooks.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorlend {
namespace {

struct LimitCase {
    const char* name;
    uint32_t limit;         // largest block the platform gives
    uint32_t first, second; // two appends
    bool fits;
};

class ByteBufferLimit : public ::testing::TestWithParam<LimitCase> {
protected:
    void TearDown() override { platform::faults::LimitAllocationSize(0xFFFFFFFF); }
};

// A small limit stands for the 2 GiB a block can be: a buffer of 1.5 GiB
// doubles to 2 GiB, which is refused.
TEST_P(ByteBufferLimit, GrowsToWhatIsNeededWhenDoublingIsRefused) {
    const LimitCase& c = GetParam();
    platform::faults::LimitAllocationSize(c.limit);
    ByteBuffer buffer;
    const std::vector<uint8_t> first(c.first, 0x5A), second(c.second, 0xC3);
    ASSERT_TRUE(buffer.Append(first.data(), c.first));
    EXPECT_EQ(buffer.Append(second.data(), c.second), c.fits);
    const uint32_t expected = c.first + (c.fits ? c.second : 0);
    ASSERT_EQ(buffer.size(), expected);
    for (uint32_t i = 0; i < expected; ++i)
        ASSERT_EQ(buffer.data()[i], i < c.first ? 0x5A : 0xC3) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ByteBufferLimit,
    ::testing::Values(LimitCase{"DoubledFits", 1 << 20, 3000, 3000, true},
                      LimitCase{"OnlyTheNeededSizeFits", 6000, 3000, 2000, true},
                      LimitCase{"EvenTheFirstBlockIsSmaller", 3000, 100, 2900, true},
                      LimitCase{"NeededSizeOverTheLimit", 6000, 3000, 3001, false}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

} // namespace
} // namespace quorlend
