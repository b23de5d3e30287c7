#pragma once
// The pixels of a BMP file, top row first. The headers are checked first
// (tools/kit/BmpLayout.h), so nothing is read beyond the file and no picture
// larger than the file's pixel bytes describe is allocated. Palette forms
// (1, 4 and 8 bits) are looked up here; an index beyond the entries the
// colour table holds is black. 16, 24 and 32 bits are read by stb_image.
#include "tools/kit/BmpLayout.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::tool {

struct Pixels {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;     // 3 (R,G,B) or 4 (R,G,B,A)
    std::vector<uint8_t> data; // width * height * channels bytes, rows top to bottom
};

enum class BmpRead {
    Ok,
    Refused,  // no BMP file the tool reads; why says what is wrong with it
    NoMemory, // the pixels cannot have their memory
};

// Reads bytes[0..size) into pixels. pixels is written only on BmpRead::Ok,
// why only on BmpRead::Refused.
BmpRead ReadBmpPixels(const uint8_t* bytes, size_t size, Pixels& pixels, std::string& why);

} // namespace quorlend::tool
