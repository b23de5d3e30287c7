/*
 * Writes bytes as pairs of hexadecimal digits.
 */
#include "tools/kit/HexText.h"

namespace quorlend::tool {

std::string HexText(const char* bytes, size_t length, HexCase letters, const char* separator) {
    std::string hex;
    for (size_t i = 0; i < length; ++i) {
        if (i)
            hex += separator;
        // Without the cast to uint8_t a negative char would widen to 0xFFFFFF8A instead of 0x8A.
        const uint32_t byte = uint8_t(bytes[i]);
        hex += HexDigit(byte >> 4, letters);
        hex += HexDigit(byte, letters);
    }
    return hex;
}

} // namespace quorlend::tool
