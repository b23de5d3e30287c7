#pragma once
// The calls every archive case makes the way a host makes them: the listing
// read into records, one member extracted to memory, and a BMP file read
// back by the system's own image loader.
#include "tests/support/TempFiles.h"
#include "tests/win32/HostModule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::host {

// GetArchiveInfo(path, 0, 0): the records before the end marker, or none
// (with a test failure) when the call fails or the block is malformed.
std::vector<MemberRecord> ListMembers(const std::string& path);

// GetFile(path, position, 0x100): the block the host received, or an empty
// one (with a test failure) when the call fails.
ReceivedBlock ExtractMember(const std::string& path, uint32_t position);

// The same two calls for cases where failing is an answer: the result code,
// and on success the records or the block.
struct HostListingAnswer {
    int result = ResultUnknownFormat;
    std::vector<MemberRecord> records;
};
HostListingAnswer TryListMembers(const std::string& path);
struct HostMemberAnswer {
    int result = ResultUnknownFormat;
    ReceivedBlock block;
};
HostMemberAnswer TryExtractMember(const std::string& path, uint32_t position);

// A picture as a viewer shows it: width x height pixels, top row first, three
// bytes a pixel in blue, green, red order.
struct ShownPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bgr;
};

// What LoadImageA (LR_LOADFROMFILE | LR_CREATEDIBSECTION) makes of a BMP file
// on disk, read back through GetObject's DIBSECTION.
struct LoadedBitmap {
    bool loaded = false;
    uint16_t bitCount = 0;
    ShownPicture picture;
};
LoadedBitmap LoadBmpWithSystemReader(const std::string& path);

// Writes the BMP file as `name`.bmp into the folder, has the system reader load it,
// and expects every pixel to be the one meant. When the environment names a
// folder in QUORLEND_HOST_IMAGE_DIR, the BMP file and the meant picture (as
// a binary PPM) are left there as well, for a second reader outside Wine.
void ExpectSystemReaderShows(const testing::TempDir& folder, const std::string& name,
                             const std::vector<uint8_t>& bmpFile, const ShownPicture& meant);

} // namespace quorlend::host
