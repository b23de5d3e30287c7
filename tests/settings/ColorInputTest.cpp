/*
 * Checks the rule that decides whether the three colour fields, taken together, form a usable
 * colour: each case states how many characters a field holds and the number read from it, and the
 * test expects one verdict for the whole set.
 */
#include "plugin/Settings.h"

#include <gtest/gtest.h>

namespace {

using quorlend::ColorFieldInput;

// The order is blue, green, red, the same as in the array handed to the check.
struct InputCase {
    const char* name;
    ColorFieldInput blue, green, red;
    bool valid;
};

class ColorInputTest : public ::testing::TestWithParam<InputCase> {};

// An empty field reads as 0, a valid colour value, so only its text length tells it from a typed
// 0. The limit is tested in each field on its own, 255 passing and 256 failing, and 0xFFFFFFFF
// would slip through as -1 if it were compared as a signed number.
TEST_P(ColorInputTest, AcceptsOnlyThreeFilledFieldsBelow256) {
    const InputCase& c = GetParam();
    const ColorFieldInput fields[quorlend::ColorFieldCount] = {c.blue, c.green, c.red};
    EXPECT_EQ(quorlend::IsValidColorInput(fields), c.valid);
}

// {textLength, value} per field; an empty field reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorInputTest,
    ::testing::Values(InputCase{"Defaults", {1, 0}, {3, 255}, {1, 0}, true},
                      InputCase{"AllZero", {1, 0}, {1, 0}, {1, 0}, true},
                      InputCase{"AllTop", {3, 255}, {3, 255}, {3, 255}, true},
                      InputCase{"LeadingZeros", {3, 7}, {3, 10}, {3, 0}, true},
                      InputCase{"BlueEmpty", {0, 0}, {3, 255}, {1, 0}, false},
                      InputCase{"GreenEmpty", {1, 0}, {0, 0}, {1, 0}, false},
                      InputCase{"RedEmpty", {1, 0}, {3, 255}, {0, 0}, false},
                      InputCase{"AllEmpty", {0, 0}, {0, 0}, {0, 0}, false},
                      InputCase{"Blue256", {3, 256}, {3, 255}, {1, 0}, false},
                      InputCase{"Green256", {1, 0}, {3, 256}, {1, 0}, false},
                      InputCase{"Red256", {1, 0}, {3, 255}, {3, 256}, false},
                      InputCase{"Red999", {1, 0}, {1, 0}, {3, 999}, false},
                      InputCase{"HugeValue", {1, 0}, {1, 0}, {10, 0xFFFFFFFF}, false},
                      InputCase{"EmptyAndTooLarge", {0, 0}, {3, 300}, {1, 0}, false}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

} // namespace
