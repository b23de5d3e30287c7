/*
 * Has Windows load a BMP file from disk and compares the pixels it ends up with to the picture
 * meant. ExpectSystemReaderShows writes the file, LoadBmpWithSystemReader copies the loaded bitmap
 * into blue, green, red triples from the top row down, and the two pictures are then compared
 * pixel by pixel. A failed load leaves loaded false, while a bitmap of another depth than 24 or 32
 * bits sets loaded and bitCount but leaves the picture empty.
 */
#include "tests/win32/SystemImageReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace quorlend::host {

namespace {

// Frees the loaded bitmap on every way out.
struct BitmapHolder {
    HBITMAP bitmap = nullptr;
    ~BitmapHolder() {
        if (bitmap)
            DeleteObject(bitmap);
    }
};

void WritePpm(const std::string& path, const testing::ShownPicture& picture) {
    char head[64];
    int length = std::snprintf(head, sizeof head, "P6\n%u %u\n255\n", unsigned(picture.width),
                               unsigned(picture.height));
    std::vector<uint8_t> bytes(head, head + length);
    // PPM wants red first and the picture holds blue first, so the bytes 10, 20, 30 are written as
    // 30, 20, 10.
    for (size_t at = 0; at + 3 <= picture.bgr.size(); at += 3) {
        bytes.push_back(picture.bgr[at + 2]);
        bytes.push_back(picture.bgr[at + 1]);
        bytes.push_back(picture.bgr[at]);
    }
    testing::TempDir::WriteTo(path, bytes);
}

} // namespace

LoadedBitmap LoadBmpWithSystemReader(const std::string& path) {
    LoadedBitmap result;
    BitmapHolder holder;
    holder.bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                                    LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!holder.bitmap)
        return result;
    DIBSECTION section{};
    // GetObjectA returns the number of bytes it filled. Only a DIB section fills the whole
    // structure; for another bitmap the header fields read below would not be there.
    if (GetObjectA(holder.bitmap, sizeof section, &section) != int(sizeof section) ||
        !section.dsBm.bmBits)
        return result;
    result.loaded = true;
    result.bitCount = section.dsBmih.biBitCount;
    const uint32_t bytesPerPixel = result.bitCount / 8u;
    if (bytesPerPixel != 3 && bytesPerPixel != 4)
        return result;
    const LONG height = section.dsBmih.biHeight;
    // A positive height in the header means that the bottom row is stored first, a negative one
    // the top row.
    const bool bottomUp = height > 0;
    testing::ShownPicture& picture = result.picture;
    picture.width = uint32_t(section.dsBm.bmWidth);
    picture.height = uint32_t(bottomUp ? height : -height);
    // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
    // * 4 = 12 bytes for 9 bytes of colour.
    const size_t stride = (size_t(picture.width) * result.bitCount + 31) / 32 * 4;
    const uint8_t* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
    picture.bgr.reserve(size_t(picture.width) * picture.height * 3);
    for (uint32_t top = 0; top < picture.height; ++top) {
        // In a bottom-up bitmap of 4 rows, the top row is row 3 in memory and the last one row 0.
        const uint32_t row = bottomUp ? picture.height - 1 - top : top;
        const uint8_t* pixel = bits + row * stride;
        // Three bytes are kept of each pixel; at 32 bits the fourth is stepped over and not
        // compared.
        for (uint32_t x = 0; x < picture.width; ++x, pixel += bytesPerPixel)
            picture.bgr.insert(picture.bgr.end(), pixel, pixel + 3);
    }
    return result;
}

void ExpectSystemReaderShows(const testing::TempDir& folder, const std::string& name,
                             const std::vector<uint8_t>& bmpFile,
                             const testing::ShownPicture& meant) {
    const std::string path = folder.Write(name + ".bmp", bmpFile);
    const LoadedBitmap loaded = LoadBmpWithSystemReader(path);
    ASSERT_TRUE(loaded.loaded) << "LoadImageA refused " << name << ", error " << GetLastError();
    EXPECT_TRUE(loaded.bitCount == 24 || loaded.bitCount == 32) << loaded.bitCount;
    ASSERT_EQ(loaded.picture.width, meant.width) << name;
    ASSERT_EQ(loaded.picture.height, meant.height) << name;
    // The sizes must agree before the loop, which indexes both pictures with the same offset;
    // ASSERT_EQ leaves the function when they differ.
    ASSERT_EQ(loaded.picture.bgr.size(), meant.bgr.size()) << name;
    size_t differing = 0;
    for (size_t at = 0; at < meant.bgr.size(); at += 3) {
        if (std::equal(meant.bgr.begin() + at, meant.bgr.begin() + at + 3,
                       loaded.picture.bgr.begin() + at))
            continue;
        // The first three differing pixels are described one by one, the rest only counted, so
        // that a wholly wrong picture does not flood the log.
        if (++differing <= 3) {
            // The byte offset becomes a place in the picture: at 15 with a width of 4 is pixel 5,
            // column 1 of row 1.
            const size_t pixel = at / 3;
            ADD_FAILURE() << name << ": pixel (" << pixel % meant.width << ", "
                          << pixel / meant.width << " from the top) is "
                          << int(loaded.picture.bgr[at]) << "," << int(loaded.picture.bgr[at + 1])
                          << "," << int(loaded.picture.bgr[at + 2]) << ", meant "
                          << int(meant.bgr[at]) << "," << int(meant.bgr[at + 1]) << ","
                          << int(meant.bgr[at + 2]) << " (blue, green, red)";
        }
    }
    EXPECT_EQ(differing, 0u) << name << ": pixels that differ";

    // Still reached when pixels differ, since those failures do not end the function, so a failing
    // picture can be looked at too.
    if (const char* imageDir = std::getenv("QUORLEND_HOST_IMAGE_DIR")) {
        const std::string base = std::string(imageDir) + "\\" + name;
        testing::TempDir::WriteTo(base + ".bmp", bmpFile);
        WritePpm(base + ".ppm", meant);
    }
}

} // namespace quorlend::host
