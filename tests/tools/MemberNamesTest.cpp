// Code page 932 names as the tool shows and writes them.
#include "tools/kit/MemberNames.h"

#include <gtest/gtest.h>

namespace quorlend::tool {
namespace {

struct NameCase {
    const char* bytes;
    const char* utf8;
    bool replaced;
};

const NameCase nameCases[] = {
    {"plain.txt", "plain.txt", false},
    {"\x82\xa0\x82\xa2.bmp", "\xe3\x81\x82\xe3\x81\x84.bmp", false}, // hiragana a, i
    {"\xb1\xb2", "\xef\xbd\xb1\xef\xbd\xb2", false},                 // half-width katakana
    {"\x87\x40", "\xe2\x91\xa0", false},                             // NEC row 13: circled 1
    {"a\x81", "a\xef\xbf\xbd", true},                                // lead byte at the end
    {"\x81\x7f"
     "b",
     "\xef\xbf\xbd\x7f"
     "b",
     true},                               // lead byte, no trail
    {"\x85\x40x", "\xef\xbf\xbdx", true}, // unmapped pair: one U+FFFD
    {"\xfd"
     "c",
     "\xef\xbf\xbd"
     "c",
     true},                          // begins no character
    {"\x5c\x7e", "\x5c\x7e", false}, // kept as ASCII
};

TEST(MemberNames, CodePage932BecomesUtf8) {
    for (const NameCase& c : nameCases) {
        SCOPED_TRACE(c.utf8);
        const Utf8Name name = NameToUtf8(c.bytes, 200);
        EXPECT_EQ(name.text, c.utf8);
        EXPECT_EQ(name.replaced, c.replaced);
    }
}

TEST(MemberNames, StopsAtTheRecordsEndOrItsZero) {
    const char record[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(NameToUtf8(record, 3).text, "abc");
    EXPECT_EQ(NameToUtf8("ab\0cd", 5).text, "ab");
}

} // namespace
} // namespace quorlend::tool
