#include "platform/TextCodes.h"

#include "platform/Cp932Bytes.h"

#include <windows.h>

namespace quorlend::platform {
namespace {

constexpr uint32_t CodePage932 = 932;
constexpr uint16_t ReplacementCharacter = 0xFFFD;

} // namespace

uint32_t AnsiPathToUtf16(const char* path, uint16_t* out, uint32_t capacity) {
    if (capacity == 0 || capacity > 0x7FFFFFFF)
        return 0xFFFFFFFF;
    const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    // -1: the terminator is converted too and counted.
    int units =
        MultiByteToWideChar(codePage, 0, path, -1, reinterpret_cast<wchar_t*>(out), int(capacity));
    return units > 0 ? uint32_t(units - 1) : 0xFFFFFFFF;
}

uint32_t Cp932NameToUtf16(const char* name, uint16_t* out, uint32_t capacity) {
    if (capacity == 0)
        return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(name);
    uint32_t length = 0;
    for (uint32_t i = 0; bytes[i] != 0 && length + 1 < capacity;) {
        const uint32_t span = IsCp932LeadByte(bytes[i]) && IsCp932TrailByte(bytes[i + 1]) ? 2 : 1;
        wchar_t unit = 0;
        // One character at a time, refusing what the code page does not map,
        // so that no byte is dropped and no substitute other than U+FFFD
        // stands for it.
        int converted =
            MultiByteToWideChar(CodePage932, MB_ERR_INVALID_CHARS,
                                reinterpret_cast<const char*>(bytes + i), int(span), &unit, 1);
        out[length++] = converted == 1 ? uint16_t(unit) : ReplacementCharacter;
        i += span;
    }
    out[length] = 0;
    return length;
}

} // namespace quorlend::platform
