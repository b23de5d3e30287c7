#include "tools/BmpPixels.h"

#include <climits>
#include <cstring>
#include <memory>
#include <stb/stb_image.h>

namespace quorlend::tool {

bool ReadBmpPixels(const uint8_t* bytes, size_t size, Pixels& pixels) {
    // The reader guesses the format from the contents; only BMP files are
    // asked for here.
    if (size < 2 || bytes[0] != 'B' || bytes[1] != 'M' || size > size_t(INT_MAX))
        return false;
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
        stbi_load_from_memory(bytes, int(size), &width, &height, &channels, 0), stbi_image_free);
    if (!decoded || width <= 0 || height <= 0)
        return false;
    // Palette and grey forms come out as 1 or 2 channels only when the file
    // says so; pictures are kept as RGB or RGBA.
    const int wanted = channels == 4 || channels == 2 ? 4 : 3;
    if (wanted != channels) {
        decoded.reset(stbi_load_from_memory(bytes, int(size), &width, &height, &channels, wanted));
        if (!decoded)
            return false;
    }
    pixels.width = uint32_t(width);
    pixels.height = uint32_t(height);
    pixels.channels = uint32_t(wanted);
    const size_t length = size_t(width) * size_t(height) * size_t(wanted);
    pixels.data.assign(decoded.get(), decoded.get() + length);
    return true;
}

} // namespace quorlend::tool
