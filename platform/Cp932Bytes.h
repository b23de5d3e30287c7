#pragma once
// Which bytes of code page 932 begin a two-byte character and which may end
// one, for splitting a name into characters before each is converted (the
// Windows module by the system, the tool by iconv). Here, below both, since
// the Windows backend may include nothing above this folder.
#include <cstdint>

namespace quorlend::platform {

constexpr bool IsCp932LeadByte(uint8_t byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

constexpr bool IsCp932TrailByte(uint8_t byte) {
    return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

} // namespace quorlend::platform
