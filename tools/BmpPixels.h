#pragma once
// The pixels of a BMP file, read by a well-kept reader: the forms pictures
// come in (1, 4 and 8-bit palettes, 16, 24 and 32 bits), top row first.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorlend::tool {

struct Pixels {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;     // 3 (R,G,B) or 4 (R,G,B,A)
    std::vector<uint8_t> data; // width * height * channels bytes, rows top to bottom
};

// False when the bytes are no BMP file the reader understands.
bool ReadBmpPixels(const uint8_t* bytes, size_t size, Pixels& pixels);

} // namespace quorlend::tool
