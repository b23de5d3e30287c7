// The safe-name rule on its own, in both spellings it takes: bytes of UTF-8
// (the tool, the Linux module) and UTF-16 units (the Windows module).
#include "common/SafeName.h"
#include "tests/support/WindowsNameCases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorlend::testing {
namespace {

// UTF-8 of characters below U+0800, as the cases use, to UTF-16.
std::u16string Utf16(const std::string& utf8) {
    std::u16string units;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xC0 && i + 1 < utf8.size())
            units.push_back(
                char16_t((c & 0x1F) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F)));
        else
            units.push_back(char16_t(c));
    }
    return units;
}

template <typename String> String Safe(const String& name, uint32_t capacity) {
    std::vector<typename String::value_type> out(capacity + 4, typename String::value_type(0x5A));
    const uint32_t length = MakeSafeName(name.c_str(), 0x1234ABCD, out.data(), capacity);
    EXPECT_LT(length, capacity);
    EXPECT_EQ(out[length], 0);
    for (uint32_t i = capacity; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0x5A) << "written past the capacity";
    return String(out.data(), length);
}

template <typename String> String Safe(const String& name) {
    return Safe(name, uint32_t(name.size() + 3));
}

TEST(SafeNameRule, WindowsNamesInBothSpellings) {
    for (const WindowsNameCase& c : WindowsNameCases()) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(Safe(c.member), c.file);
        EXPECT_TRUE(Safe(Utf16(c.member)) == Utf16(c.file));
    }
}

TEST(SafeNameRule, SuperscriptPortDigitsAreDevicesToo) {
    const struct {
        std::string member, file;
    } cases[] = {
        {"COM\u00B9", "COM\u00B9_"},
        {"com\u00B2.txt", "com\u00B2_.txt"},
        {"LPT\u00B3", "LPT\u00B3_"},
        {"lpt\u00B9 .x", "lpt\u00B9 _.x"},
        // Other superscripts, and the digits beside them, are no devices.
        {"COM\u2074", "COM\u2074"},
        {"LPT\u00B9\u00B2", "LPT\u00B9\u00B2"},
        {"COM\u00B91", "COM\u00B91"},
        // A name that only shares the second byte of one in UTF-8.
        {"COM\u00F9", "COM\u00F9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(Safe(c.member), c.file);
        EXPECT_TRUE(Safe(Utf16(c.member)) == Utf16(c.file));
    }
}

// With little room the name is cut first, so that the marks still fit and
// nothing is written past the capacity; with room for the name and two
// units more it is never cut.
TEST(SafeNameRule, EveryCapacityStaysInsideTheBuffer) {
    for (const WindowsNameCase& c : WindowsNameCases()) {
        SCOPED_TRACE(c.member);
        for (uint32_t capacity = 1; capacity <= c.member.size() + 4; ++capacity) {
            SCOPED_TRACE(capacity);
            const std::string safe = Safe(c.member, capacity);
            if (capacity >= c.member.size() + 3) {
                EXPECT_EQ(safe, c.file);
            }
            if (!safe.empty()) {
                EXPECT_TRUE(safe.back() != '.' && safe.back() != ' ') << safe;
            }
        }
    }
}

} // namespace
} // namespace quorlend::testing
