#pragma once
// A BMP file read back by the system's own image loader, as a viewer that
// hands a member to it would.
#include "tests/support/PayloadFixtures.h"
#include "tests/support/TempFiles.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::host {

// What LoadImageA (LR_LOADFROMFILE | LR_CREATEDIBSECTION) makes of a BMP file
// on disk, read back through GetObject's DIBSECTION.
struct LoadedBitmap {
    bool loaded = false;
    uint16_t bitCount = 0;
    testing::ShownPicture picture;
};
LoadedBitmap LoadBmpWithSystemReader(const std::string& path);

// Writes the BMP file as `name`.bmp into the folder, has the system reader load it,
// and expects every pixel to be the one meant. When the environment names a
// folder in QUORLEND_HOST_IMAGE_DIR, the BMP file and the meant picture (as
// a binary PPM) are left there as well, for a second reader outside Wine.
void ExpectSystemReaderShows(const testing::TempDir& folder, const std::string& name,
                             const std::vector<uint8_t>& bmpFile,
                             const testing::ShownPicture& meant);

} // namespace quorlend::host
