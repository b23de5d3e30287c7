#pragma once
// PNG files of a picture's pixels, written by stb_image_write into memory
// (the same encoder on Linux and on Windows).
#include "tools/kit/BmpPixels.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::tool {

enum class PngResult {
    Ok,
    NoMemory,  // the encoder or the output could not have the memory
    BadPixels, // not 3 or 4 channels, a size of 0, or fewer bytes than the size needs
    Failed,    // the encoder refused (a picture too large for it); the message says why
};

// Encodes pixels (RGB or RGBA, 8 bits a channel, top row first) as a PNG
// file in png, which is replaced. On failure png is left empty and message,
// when given, says what failed.
PngResult EncodePng(const Pixels& pixels, std::vector<uint8_t>& png,
                    std::string* message = nullptr);

} // namespace quorlend::tool
