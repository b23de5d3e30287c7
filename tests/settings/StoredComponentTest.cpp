/*
 * Checks the rule by which a stored setting and a default combine into one colour component. The
 * rows at the end each build a stored value through the helper functions, and the single
 * parameterised test compares the function's answer with the expected number. A row covers either
 * a state in which the default stays, a value limited to 255, or a length other than four bytes.
 */
#include "plugin/Settings.h"

#include <gtest/gtest.h>

namespace {

using quorlend::platform::StoredState;
using quorlend::platform::StoredValue;

struct ComponentCase {
    const char* name;
    uint32_t defaultValue;
    StoredValue stored;
    uint32_t expected;
};

class StoredComponentTest : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(StoredComponentTest, FollowsTheLoadRule) {
    const ComponentCase& c = GetParam();
    EXPECT_EQ(quorlend::StoredColorComponent(c.defaultValue, c.stored), c.expected);
}

// The length is set apart from the bytes, so a row can claim fewer or more bytes than the four
// filled in here.
StoredValue Present(uint32_t length, uint8_t b0 = 0, uint8_t b1 = 0, uint8_t b2 = 0,
                    uint8_t b3 = 0) {
    StoredValue v;
    v.state = StoredState::Present;
    v.length = length;
    v.bytes[0] = b0;
    v.bytes[1] = b1;
    v.bytes[2] = b2;
    v.bytes[3] = b3;
    return v;
}

// Lowest byte first: 1000 is 0x3E8 and is stored as E8 03 00 00.
StoredValue Dword(uint32_t n) {
    return Present(4, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24));
}

// The 7 differs from both defaults used with it, 255 and 0, so a load that ignored the state would
// show.
StoredValue WithState(StoredState state) {
    StoredValue v = Dword(7); // bytes that must not be used
    v.state = state;
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredComponentTest,
    ::testing::Values(
        ComponentCase{"MissingKeepsGreenDefault", 255, WithState(StoredState::Missing), 255},
        ComponentCase{"MissingKeepsZeroDefault", 0, WithState(StoredState::Missing), 0},
        ComponentCase{"TooLongKeepsDefault", 255, WithState(StoredState::TooLong), 255},
        ComponentCase{"TooLongKeepsZeroDefault", 0, WithState(StoredState::TooLong), 0},
        ComponentCase{"Zero", 255, Dword(0), 0}, ComponentCase{"InRange", 0, Dword(254), 254},
        ComponentCase{"Exactly255", 0, Dword(255), 255},
        ComponentCase{"256ReadsAs255", 0, Dword(256), 255},
        ComponentCase{"1000ReadsAs255", 0, Dword(1000), 255},
        ComponentCase{"AllBitsReadAs255", 0, Dword(0xFFFFFFFF), 255},
        ComponentCase{"HighByteOnlyReadsAs255", 0, Dword(0x01000000), 255},
        // Fewer than four bytes replace only the lowest bytes of the default.
        ComponentCase{"OneByteOverGreen", 255, Present(1, 5), 5},
        ComponentCase{"OneByteOverZero", 0, Present(1, 200), 200},
        ComponentCase{"TwoBytes", 255, Present(2, 0x10, 0x00), 16},
        ComponentCase{"TwoBytesAbove255", 0, Present(2, 0x00, 0x01), 255},
        ComponentCase{"NoBytesKeepsDefault", 255, Present(0), 255},
        ComponentCase{"LengthAboveFourUsesFour", 0, Present(9, 9, 0, 0, 0), 9}),
    [](const ::testing::TestParamInfo<ComponentCase>& info) {
        return std::string(info.param.name);
    });

} // namespace
