#include "formats/MemberType.h"

#include <cstring>

namespace quorlend {
namespace {

// Text has no control characters but tab, line breaks and the page break;
// bytes from 0x80 up are code page 932's and pass.
bool LooksLikeText(const uint8_t* bytes, uint32_t size) {
    if (size == 0)
        return false;
    for (uint32_t i = 0; i < size; ++i) {
        const uint8_t c = bytes[i];
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f')
            return false;
        if (c == 0x7F)
            return false;
    }
    return true;
}

} // namespace

const char* MemberTypeName(MemberType type) {
    switch (type) {
    case MemberType::Picture:
        return "picture";
    case MemberType::DiffSprite:
        return "DIFF sprite";
    case MemberType::Bmp:
        return "BMP";
    case MemberType::Wav:
        return "WAV";
    case MemberType::Text:
        return "text";
    case MemberType::Data:
        break;
    }
    return "data";
}

MemberType ClassifyPlainBytes(const uint8_t* bytes, uint32_t size) {
    if (size >= 14 && bytes[0] == 'B' && bytes[1] == 'M')
        return MemberType::Bmp;
    if (size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0)
        return MemberType::Wav;
    return LooksLikeText(bytes, size < MemberSniffBytes ? size : MemberSniffBytes)
               ? MemberType::Text
               : MemberType::Data;
}

} // namespace quorlend
