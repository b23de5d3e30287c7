#pragma once
// SMSSM fixtures: the library's picture encoder (smssm/SmssmEncoder.h) over
// the tests' pixel type, with the fields the decoder ignores set as a test
// asks, the format's tree written out independently of the decoder, and
// whole archives.
#include "smssm/SmssmEncoder.h"
#include "tests/support/ArchiveWriters.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace quorlend::testing {

// A pixel area as the decoder lays it out: 8 * blocksDown rows of
// 24 * blocksAcross bytes, row 0 first (the bottom row as shown), three
// components per pixel.
struct SmssmPixels {
    uint32_t blocksAcross = 0;
    uint32_t blocksDown = 0;
    Bytes bytes;

    SmssmPixels() = default;
    SmssmPixels(uint32_t across, uint32_t down, uint8_t fill = 0)
        : blocksAcross(across), blocksDown(down), bytes(size_t(192) * across * down, fill) {}
    uint32_t width() const { return 8 * blocksAcross; }
    uint32_t height() const { return 8 * blocksDown; }
    uint8_t& at(uint32_t x, uint32_t row, uint32_t component) {
        return bytes[(size_t(row) * width() + x) * 3 + component];
    }
    uint8_t at(uint32_t x, uint32_t row, uint32_t component) const {
        return bytes[(size_t(row) * width() + x) * 3 + component];
    }
};

// The predecessor of cell 8 * row + column along the block's tree, as a cell
// number, or -1 for the four roots (3,3), (3,4), (4,3), (4,4). Written out
// cell by cell from the format's table, independently of the decoder.
int SmssmPredecessor(uint32_t cell);

// Coding numbers 0..3: Residual2, Residual4, Residual6, Residual8.
// The smallest coding whose field holds every residual (each -128..127).
uint8_t SmallestSmssmCoding(const int8_t residuals[64]);
// The residual data of one component (16, 32, 48 or 64 bytes); residuals
// that do not fit the coding are cut to its width.
Bytes PackSmssmResiduals(uint8_t coding, const int8_t residuals[64]);

struct SmssmEncodeOptions {
    bool emptyBlocks = true;     // flag 128 for black (full) or unchanged (difference) blocks
    uint8_t minimumCoding = 0;   // no component below this coding
    uint8_t ignoredFlagBits = 0; // bits 7-6 of every coded block's flag (0..3)
    uint8_t headerByte0 = 0;
};

// Header fields; width and height 0 mean 8 * blocksAcross and 8 * blocksDown.
struct SmssmHeaderFields {
    uint8_t differenceFlag = 0;
    uint16_t width = 0;
    uint16_t height = 0;
};

// A full picture that decodes to `pixels`.
Bytes EncodeSmssmFullPicture(const SmssmPixels& pixels, const SmssmEncodeOptions& options = {},
                             SmssmHeaderFields fields = {});
// A difference picture that, decoded on top of `base`, gives `target` (same
// grid). differenceFlag must not be 0.
Bytes EncodeSmssmDifferencePicture(const SmssmPixels& base, const SmssmPixels& target,
                                   const SmssmEncodeOptions& options = {},
                                   SmssmHeaderFields fields = {1, 0, 0});

struct SmssmArchivePicture {
    Bytes bytes;
    uint16_t referenceNumber = 0; // 0: no base; r: picture r - 1 (with differenceFlag 1)
};
// "SMSSM PIC" and 7 zero bytes, the offsets, the file size, 0xFFFFFFFF, the
// reference numbers, then the pictures in order. Write: by the library's
// writer, for pictures of at least 8 bytes whose reference numbers name
// another picture of the list; LayOut: field by field, whatever they are.
Bytes WriteSmssmArchive(const std::vector<SmssmArchivePicture>& pictures);
Bytes LayOutSmssmArchive(const std::vector<SmssmArchivePicture>& pictures);

// An SMSSM archive's head as the probe reads it: a signature ("SMSSM PIC"),
// the 7 bytes that are never read, then the table values given, as they are.
Bytes SmssmHead(std::initializer_list<uint32_t> table, const char* signature = "SMSSM PIC",
                const std::string& rest = std::string(7, '\0'));
// A 40-byte archive of two pictures (offsets 28 and 30, the size 40, the end
// mark) whose pictures are zeros.
Bytes SmssmHeadWithPictures();
// Offset of picture k in what WriteSmssmArchive makes.
uint32_t SmssmPictureOffset(const std::vector<SmssmArchivePicture>& pictures, size_t k);

// A photo-like picture: smooth gradients, soft shapes and a little noise,
// the same for the same seed.
SmssmPixels MakePhotoLikePixels(uint32_t blocksAcross, uint32_t blocksDown, uint32_t seed);
// The same picture with a moved, recoloured region: what a difference
// picture on top of it changes.
SmssmPixels MakeChangedPixels(const SmssmPixels& base, uint32_t seed);

} // namespace quorlend::testing
