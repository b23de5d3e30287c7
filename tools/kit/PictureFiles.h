#pragma once
// Pictures given to be stored in an archive: PNG files by stb_image, BMP
// files by the kit's own BMP reader, both turned into RGBA rows top to
// bottom (opaque where the file has no alpha).
#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::tool {

struct RgbaPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

// Whether the bytes begin as a PNG or a BMP file does.
bool LooksLikePicture(const uint8_t* bytes, size_t size);

// False, with why, for a file neither reader takes.
bool ReadPictureFile(const uint8_t* bytes, size_t size, RgbaPicture& picture, std::string& why);

} // namespace quorlend::tool
