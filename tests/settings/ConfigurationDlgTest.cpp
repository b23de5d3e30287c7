#include "plugin/Exports.h"
#include "plugin/Settings.h"

#include <gtest/gtest.h>

namespace {

// Without a window system the dialog is not shown, but the function codes
// still answer as on Windows.
TEST(ConfigurationDlg, OnlyFunctionOneIsKnownAndChangesNothing) {
    const struct {
        int32_t function;
        int expected;
    } cases[] = {{1, 0}, {0, -1}, {2, -1}, {-1, -1}, {0x10001, -1}};
    quorlend::BackgroundColor.store(0x00010203);
    for (const auto& c : cases) {
        int dummyWindow = 0;
        EXPECT_EQ(ConfigurationDlg(&dummyWindow, c.function), c.expected) << c.function;
        EXPECT_EQ(ConfigurationDlg(nullptr, c.function), c.expected) << c.function;
    }
    EXPECT_EQ(quorlend::BackgroundColor.load(), 0x00010203u);
    quorlend::BackgroundColor.store(quorlend::DefaultBackgroundColor);
}

} // namespace
