#include "tools/kit/PngFile.h"

#include <climits>
#include <new>
#include <stb/stb_image_write.h>

namespace quorlend::tool {
namespace {

// stb_image_write counts the filtered rows (a filter byte and the row's
// bytes, each) and its compressed stream in int; a picture whose rows take
// more than a quarter of that is refused before it is encoded, so that no
// count inside the encoder can wrap.
constexpr size_t MaxFilteredBytes = size_t(INT_MAX) / 4;

struct Output {
    std::vector<uint8_t>* png = nullptr;
    bool noMemory = false;
};

void Append(void* context, void* data, int length) {
    Output& output = *static_cast<Output*>(context);
    if (output.noMemory || length <= 0)
        return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    try {
        output.png->insert(output.png->end(), bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        output.noMemory = true;
    }
}

} // namespace

PngResult EncodePng(const Pixels& pixels, std::vector<uint8_t>& png, std::string* message) {
    png.clear();
    auto fail = [&](PngResult result, const char* text) {
        png.clear();
        if (message)
            *message = text;
        return result;
    };
    if ((pixels.channels != 3 && pixels.channels != 4) || pixels.width == 0 || pixels.height == 0)
        return fail(PngResult::BadPixels, "no pixels of 3 or 4 channels");
    const size_t rowBytes = size_t(pixels.width) * pixels.channels;
    if (pixels.height > SIZE_MAX / rowBytes || pixels.data.size() < rowBytes * pixels.height)
        return fail(PngResult::BadPixels, "fewer pixel bytes than the picture's size");
    if (rowBytes >= MaxFilteredBytes || pixels.height > MaxFilteredBytes / (rowBytes + 1))
        return fail(PngResult::Failed, "the picture is too large for the PNG encoder");

    Output output;
    output.png = &png;
    // The encoder fails only when its own memory runs out.
    const int written =
        stbi_write_png_to_func(Append, &output, int(pixels.width), int(pixels.height),
                               int(pixels.channels), pixels.data.data(), int(rowBytes));
    if (!written || output.noMemory)
        return fail(PngResult::NoMemory, "out of memory");
    return PngResult::Ok;
}

} // namespace quorlend::tool
