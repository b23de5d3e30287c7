#pragma once
// Paths inside the module are 8-bit strings. On Windows they hold the path's
// UTF-16 units as WTF-8: UTF-8 that also spells a surrogate without its pair,
// as file names may hold them, so that every UTF-16 path has exactly one
// 8-bit form and back. ASCII paths are the same in both.
#include <cstdint>

namespace quorlend::platform {

// Encodes units[0..count) into out (at most capacity bytes, a terminator
// included). Returns the length of the whole encoding without the
// terminator; when it does not fit, out holds nothing usable.
inline uint32_t EncodeWtf8(const uint16_t* units, uint32_t count, char* out, uint32_t capacity) {
    uint32_t length = 0;
    auto put = [&](uint32_t byte) {
        if (length + 1 < capacity)
            out[length] = char(byte);
        ++length;
    };
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t unit = units[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            uint32_t point = 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
            put(0xF0 | point >> 18);
            put(0x80 | ((point >> 12) & 0x3F));
            put(0x80 | ((point >> 6) & 0x3F));
            put(0x80 | (point & 0x3F));
        } else if (unit < 0x80) {
            put(unit);
        } else if (unit < 0x800) {
            put(0xC0 | unit >> 6);
            put(0x80 | (unit & 0x3F));
        } else {
            put(0xE0 | unit >> 12);
            put(0x80 | ((unit >> 6) & 0x3F));
            put(0x80 | (unit & 0x3F));
        }
    }
    if (capacity > 0)
        out[length < capacity ? length : capacity - 1] = '\0';
    return length;
}

// Decodes a zero-terminated WTF-8 text into out (at most capacity units, a
// terminator included). Returns the number of units without the terminator,
// or 0xFFFFFFFF for bytes that are no WTF-8 (they name no file) or a text
// that does not fit.
inline uint32_t DecodeWtf8(const char* text, uint16_t* out, uint32_t capacity) {
    constexpr uint32_t Invalid = 0xFFFFFFFF;
    uint32_t length = 0;
    auto put = [&](uint32_t unit) {
        if (length + 1 >= capacity)
            return false;
        out[length++] = uint16_t(unit);
        return true;
    };
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    bool afterHighSurrogate = false; // a pair is spelt as one 4-byte character
    for (uint32_t i = 0; bytes[i] != 0;) {
        uint32_t lead = bytes[i];
        uint32_t extra = lead < 0x80                   ? 0
                         : lead >= 0xF0 && lead < 0xF5 ? 3
                         : lead >= 0xE0                ? 2
                         : lead >= 0xC2 && lead < 0xE0 ? 1
                                                       : Invalid;
        if (extra == Invalid || lead >= 0xF5)
            return Invalid;
        uint32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
        for (uint32_t k = 1; k <= extra; ++k) {
            uint32_t next = bytes[i + k];
            if ((next & 0xC0) != 0x80)
                return Invalid;
            point = point << 6 | (next & 0x3F);
        }
        const uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
        if (point < least[extra] || point > 0x10FFFF)
            return Invalid;
        if (afterHighSurrogate && point >= 0xDC00 && point < 0xE000)
            return Invalid;
        afterHighSurrogate = point >= 0xD800 && point < 0xDC00;
        i += extra + 1;
        bool stored = point < 0x10000 ? put(point)
                                      : put(0xD800 + ((point - 0x10000) >> 10)) &&
                                            put(0xDC00 + ((point - 0x10000) & 0x3FF));
        if (!stored)
            return Invalid;
    }
    if (capacity == 0)
        return Invalid;
    out[length] = 0;
    return length;
}

} // namespace quorlend::platform
