#pragma once
// Member names as people read them: the archives spell them in code page
// 932; the tool shows and writes them as UTF-8.
#include <cstddef>
#include <string>

namespace quorlend::tool {

struct Utf8Name {
    std::string text;
    bool replaced = false; // some bytes were no character and became U+FFFD
};

// Converts the name's bytes (up to the first zero byte or length) one
// character at a time. A byte that begins no character, or a lead byte and
// trail byte that the code page leaves unmapped, become one U+FFFD.
Utf8Name NameToUtf8(const char* bytes, size_t length);

// The code page 932 bytes of a UTF-8 name; false when some character has
// none (or the name is not UTF-8, or holds a zero byte).
bool NameToCp932(const std::string& utf8, std::string& cp932);

} // namespace quorlend::tool
