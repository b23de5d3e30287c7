#pragma once
// BMP files written field by field, well formed or not, and the hostile ones
// the tool's BMP reading is tried with: colour tables shorter than the
// pixels' indexes, pixel data offsets inside the headers, and headers that
// claim pictures far larger than the bytes behind them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorlend::testing {

using Bytes = std::vector<uint8_t>;

struct BmpFields {
    uint32_t headerSize = 40; // 12: the core header (16-bit width and height)
    int32_t width = 4;
    int32_t height = 2; // negative: rows top first
    uint16_t planes = 1;
    uint16_t bitCount = 8;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    std::vector<uint32_t> masks; // written after the header
    // Colour table entries written after the masks; entry i is blue i + 1,
    // green 0x80 + i, red 0xFF - i (the 12-byte header's entries are 3 bytes).
    uint32_t tableEntries = 0;
    std::optional<uint32_t> pixelsAt; // the offset in the file header; default: after the table
    Bytes pixels;                     // as they are stored
};

Bytes WriteBmpFile(const BmpFields& fields);

// The colour of (x, y) from the top in a 24-bit bottom-up BMP file, as the
// three characters R G B.
std::string BmpPixelAt(const std::string& bmp, uint32_t x, uint32_t y);

// A picture of that form and those stored pixels, every other field as above.
BmpFields BmpPicture(uint16_t bitCount, int32_t width, int32_t height, Bytes pixels);
// The same fields with colours-used and the number of table entries written.
BmpFields WithTable(BmpFields fields, uint32_t coloursUsed, uint32_t entries);

// The red, green, blue of entry i of a table WriteBmpFile writes.
inline uint8_t TableRed(uint32_t i) {
    return uint8_t(0xFF - i);
}
inline uint8_t TableGreen(uint32_t i) {
    return uint8_t(0x80 + i);
}
inline uint8_t TableBlue(uint32_t i) {
    return uint8_t(i + 1);
}

struct NamedBmp {
    std::string name;
    BmpFields fields;
};

// The hostile BMP files, each a few dozen bytes (see the .cpp for what each
// one is).
std::vector<NamedBmp> HostileBmps();

// A VAF archive holding every hostile BMP file, then one good 2 x 2 picture.
Bytes HostileBmpArchive();

} // namespace quorlend::testing
