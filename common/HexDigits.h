#pragma once
// Hexadecimal digits, written by hand: the module writes member names with
// them and has no formatted output of its own.
#include <cstdint>

namespace quorlend {

enum class HexCase : uint32_t { Upper, Lower };

// The digit of value's lowest four bits.
constexpr char HexDigit(uint32_t value, HexCase letters = HexCase::Upper) {
    return "0123456789ABCDEF0123456789abcdef"[(value & 0xF) + (letters == HexCase::Lower ? 16 : 0)];
}

// The first `room` (at most 8) of the eight capital digits of value, most
// significant first, into out (no terminator). Returns how many were written.
template <typename Unit> uint32_t WriteHex32(uint32_t value, Unit* out, uint32_t room) {
    uint32_t written = 0;
    for (int shift = 28; shift >= 0 && written < room; shift -= 4)
        out[written++] = Unit(HexDigit(value >> shift));
    return written;
}

} // namespace quorlend
