#pragma once
// Unsigned decimal numbers typed by people: a colour component in the
// settings dialog or on the command line, a count of jobs.
#include <cstdint>

namespace quorlend {

// The zero-terminated text as a decimal number: false, with length and value
// untouched, for any character but a digit. length is the number of digits
// (0 for ""); a number beyond 32 bits reads as 0xFFFFFFFF so that it can
// never wrap into a valid range.
inline bool ReadDecimalText(const char* text, uint32_t& length, uint32_t& value) {
    uint32_t digits = 0;
    uint32_t number = 0;
    for (; text[digits] != '\0'; ++digits) {
        const char c = text[digits];
        if (c < '0' || c > '9')
            return false;
        const uint32_t digit = uint32_t(c - '0');
        number = number > (0xFFFFFFFFu - digit) / 10 ? 0xFFFFFFFFu : number * 10 + digit;
    }
    length = digits;
    value = number;
    return true;
}

} // namespace quorlend
