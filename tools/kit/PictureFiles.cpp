/*
 * Recognises PNG and BMP data by its first bytes and decodes it into four-byte RGBA pixels. PNG
 * bytes go to stb_image, and everything else goes to the BMP reader, whose three- or four-channel
 * pixels are then widened to RGBA. Width and height are set only once the pixel buffer has been
 * filled.
 */
#include "tools/kit/PictureFiles.h"

#include "tools/kit/BmpPixels.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <stb/stb_image.h>

namespace quorlend::tool {
namespace {

constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsPng(const uint8_t* bytes, size_t size) {
    return size >= sizeof PngSignature &&
           std::memcmp(bytes, PngSignature, sizeof PngSignature) == 0;
}

// Two letters are a weak sign, so a match here does not mean that ReadPictureFile will succeed.
bool IsBmp(const uint8_t* bytes, size_t size) {
    return size >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

} // namespace

bool LooksLikePicture(const uint8_t* bytes, size_t size) {
    return IsPng(bytes, size) || IsBmp(bytes, size);
}

bool ReadPictureFile(const uint8_t* bytes, size_t size, RgbaPicture& picture, std::string& why) {
    if (IsPng(bytes, size)) {
        // stb_image takes the length as an int, so a larger size would not survive the cast below.
        if (size > size_t(INT_MAX)) {
            why = "PNG file too large";
            return false;
        }
        int width = 0, height = 0, channels = 0;
        // The final 4 asks for RGBA whatever the file holds; channels receives the file's own
        // count and is not needed. The deleter frees the pixels on every return.
        std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
            stbi_load_from_memory(bytes, int(size), &width, &height, &channels, 4),
            stbi_image_free);
        if (!decoded) {
            const char* reason = stbi_failure_reason();
            why = std::string("PNG file not readable: ") + (reason ? reason : "unknown fault");
            return false;
        }
        try {
            picture.rgba.assign(decoded.get(), decoded.get() + size_t(width) * height * 4);
        } catch (const std::bad_alloc&) {
            why = "out of memory";
            return false;
        }
        picture.width = uint32_t(width);
        picture.height = uint32_t(height);
        return true;
    }
    Pixels pixels;
    if (ReadBmpPixels(bytes, size, pixels, why) != BmpRead::Ok) {
        why = "BMP file not readable: " + why;
        return false;
    }
    try {
        picture.rgba.resize(size_t(pixels.width) * pixels.height * 4);
    } catch (const std::bad_alloc&) {
        why = "out of memory";
        return false;
    }
    const size_t count = size_t(pixels.width) * pixels.height;
    for (size_t i = 0; i < count; ++i) {
        // With three channels, pixel 2 is read from byte 6 and written to byte 8.
        const uint8_t* in = &pixels.data[i * pixels.channels];
        uint8_t* out = &picture.rgba[i * 4];
        std::memcpy(out, in, 3);
        out[3] = pixels.channels == 4 ? in[3] : 255;
    }
    picture.width = pixels.width;
    picture.height = pixels.height;
    return true;
}

} // namespace quorlend::tool
