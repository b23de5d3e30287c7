#pragma once
// Comparisons that ignore the case of the letters A to Z alone, as names in
// these archives are matched: bytes of other scripts are compared as they are.
#include <cstddef>
#include <string>

namespace quorlend {

// The capital of a letter a-z, any other code unit (byte or UTF-16 unit) as
// it is.
template <typename Unit> constexpr Unit FoldAsciiCase(Unit c) {
    return c >= Unit('a') && c <= Unit('z') ? Unit(c - 'a' + 'A') : c;
}

inline bool SameIgnoringAsciiCase(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i]))
            return false;
    return true;
}

inline bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && SameIgnoringAsciiCase(a.data(), b.data(), a.size());
}

inline bool EndsInIgnoringAsciiCase(const std::string& name, const std::string& ending) {
    return ending.size() <= name.size() &&
           SameIgnoringAsciiCase(name.data() + name.size() - ending.size(), ending.data(),
                                 ending.size());
}

} // namespace quorlend
