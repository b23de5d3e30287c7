/*
 * Decodes a BMP file into rows of RGB or RGBA bytes. ReadBmpPixels has ReadBmpLayout check the
 * file, then sends 1, 4 and 8-bit pixels to the palette reader here and deeper ones to stb_image.
 * The palette reader does no bounds checks of its own and leans on the layout's. Both build their
 * result in a local vector and swap it in last, so a failure leaves pixels as it was.
 */
#include "tools/kit/BmpPixels.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <stb/stb_image.h>

namespace quorlend::tool {
namespace {

// The colour of every index a pixel may name: the table's entries (blue,
// green, red), then black.
struct Palette {
    // Zeroed, so an index past the table's entries finds black and the lookup needs no test.
    uint8_t rgb[256][3] = {};
};

Palette ReadPalette(const uint8_t* bytes, const BmpLayout& layout) {
    Palette palette;
    for (uint32_t i = 0; i < layout.tableEntries; ++i) {
        const uint8_t* entry = bytes + layout.tableAt + i * layout.tableEntrySize;
        palette.rgb[i][0] = entry[2];
        palette.rgb[i][1] = entry[1];
        palette.rgb[i][2] = entry[0];
    }
    return palette;
}

// 1, 4 and 8-bit pixels, the leftmost in the highest bits of a byte.
BmpRead ReadPalettePixels(const uint8_t* bytes, const BmpLayout& layout, Pixels& pixels) {
    const Palette palette = ReadPalette(bytes, layout);
    std::vector<uint8_t> data;
    try {
        // The layout's limit of 33554432 pixels keeps this at 96 MiB or less.
        data.resize(size_t(layout.width) * layout.height * 3);
    } catch (const std::bad_alloc&) {
        return BmpRead::NoMemory;
    }
    const uint32_t bits = layout.bitCount;
    const uint32_t perByte = 8 / bits;
    const uint32_t indexMask = (1u << bits) - 1;
    uint8_t* out = data.data();
    for (uint32_t y = 0; y < layout.height; ++y) {
        // Rows are stored bottom first unless topDown is set: with a height of 3, output row 0
        // comes from stored row 2.
        const uint32_t stored = layout.topDown ? y : layout.height - 1 - y;
        const uint8_t* row = bytes + layout.pixelsAt + size_t(stored) * layout.rowSize;
        for (uint32_t x = 0; x < layout.width; ++x) {
            // With 4 bits a byte holds 2 pixels: x = 0 shifts by 4 and x = 1 by 0, so the byte
            // 0x3A gives index 3, then 10. With 8 bits the shift is 0 throughout.
            const uint32_t shift = (perByte - 1 - x % perByte) * bits;
            const uint32_t index = (row[x / perByte] >> shift) & indexMask;
            std::memcpy(out, palette.rgb[index], 3);
            out += 3;
        }
    }
    pixels.width = layout.width;
    pixels.height = layout.height;
    pixels.channels = 3;
    pixels.data.swap(data);
    return BmpRead::Ok;
}

// 16, 24 and 32 bits. The layout leaves the reader only its own refusals
// (colour masks it does not take, a gap before the pixels) and memory.
BmpRead ReadDirectPixels(const uint8_t* bytes, size_t size, Pixels& pixels, std::string& why) {
    int width = 0, height = 0, channels = 0;
    // The 0 asks for the file's own channel count. The pointer frees stb_image's buffer on each
    // way out, also when the copy below runs out of memory.
    std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
        stbi_load_from_memory(bytes, int(size), &width, &height, &channels, 0), stbi_image_free);
    if (!decoded) {
        const char* reason = stbi_failure_reason();
        // Depends on stb_image's short reason texts; built with its longer user messages, a lack
        // of memory would be reported as Refused.
        if (reason && std::strcmp(reason, "outofmem") == 0)
            return BmpRead::NoMemory;
        why = std::string("the BMP reader refuses it (") + (reason ? reason : "no reason") + ")";
        return BmpRead::Refused;
    }
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) {
        why = "the BMP reader gives pixels of another form";
        return BmpRead::Refused;
    }
    std::vector<uint8_t> data;
    try {
        // Both copies of the pixels are in memory until the return.
        data.assign(decoded.get(), decoded.get() + size_t(width) * size_t(height) * channels);
    } catch (const std::bad_alloc&) {
        return BmpRead::NoMemory;
    }
    pixels.width = uint32_t(width);
    pixels.height = uint32_t(height);
    pixels.channels = uint32_t(channels);
    pixels.data.swap(data);
    return BmpRead::Ok;
}

} // namespace

BmpRead ReadBmpPixels(const uint8_t* bytes, size_t size, Pixels& pixels, std::string& why) {
    BmpLayout layout;
    const BmpProblem problem = ReadBmpLayout(bytes, size, layout);
    if (problem != BmpProblem::None) {
        why = BmpProblemText(problem);
        return BmpRead::Refused;
    }
    if (layout.bitCount <= 8)
        return ReadPalettePixels(bytes, layout, pixels);
    // The reader takes an int size; the pixels it reads end inside the file.
    const size_t readable = size > size_t(INT_MAX) ? size_t(INT_MAX) : size;
    // The pixels may start far into a big file: an offset of 2100000000 with 134217728 bytes of
    // rows ends beyond INT_MAX (2147483647) and is refused. Palette pixels have no such limit,
    // being read without an int size.
    if (layout.pixelsAt + uint64_t(layout.rowSize) * layout.height > readable) {
        why = BmpProblemText(BmpProblem::TooManyPixels);
        return BmpRead::Refused;
    }
    return ReadDirectPixels(bytes, readable, pixels, why);
}

} // namespace quorlend::tool
