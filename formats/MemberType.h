#pragma once
// What a member holds, as a listing tells people: told by its kind's
// classifier from the member's first bytes (decoded, for the LZW kinds),
// never from more.

#include <cstdint>

namespace quorlend {

// The most first bytes a classifier reads (or decodes) of a member.
constexpr uint32_t MemberSniffBytes = 32;

enum class MemberType : uint32_t {
    Picture,    // an SMSSM picture, delivered as a BMP file
    DiffSprite, // a DIFF image, delivered as the BMP file it becomes
    Bmp,        // a BMP file stored as it is
    Wav,        // a RIFF WAVE sound
    Text,       // text in ASCII or code page 932
    Data,       // anything else
};

// "picture", "DIFF sprite", "BMP", "WAV", "text", "data".
const char* MemberTypeName(MemberType type);

// Whether extraction delivers the member as a BMP file the module made.
constexpr bool IsConvertedPicture(MemberType type) {
    return type == MemberType::Picture || type == MemberType::DiffSprite;
}

// The type of bytes[0..size) that a member delivers as they are: the first
// bytes are enough.
MemberType ClassifyPlainBytes(const uint8_t* bytes, uint32_t size);

} // namespace quorlend
