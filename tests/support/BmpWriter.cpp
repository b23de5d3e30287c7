#include "tests/support/BmpWriter.h"

#include "common/BmpFile.h"
#include "common/ByteOrder.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/ByteWriter.h"

#include <climits>
#include <utility>

namespace quorlend::testing {

Bytes WriteBmpFile(const BmpFields& fields) {
    const bool core = fields.headerSize == 12;
    const uint32_t entrySize = core ? 3 : 4;
    const uint32_t tableAt = 14 + fields.headerSize + uint32_t(fields.masks.size()) * 4;
    const uint32_t pixelsAt = fields.pixelsAt.value_or(tableAt + fields.tableEntries * entrySize);
    ByteWriter out;
    out.U8('B').U8('M').Le32(tableAt + fields.tableEntries * entrySize +
                             uint32_t(fields.pixels.size()));
    out.Le32(0).Le32(pixelsAt).Le32(fields.headerSize);
    if (core) {
        out.Le16(uint16_t(fields.width)).Le16(uint16_t(fields.height));
        out.Le16(fields.planes).Le16(fields.bitCount);
    } else {
        out.Le32(uint32_t(fields.width)).Le32(uint32_t(fields.height));
        out.Le16(fields.planes).Le16(fields.bitCount).Le32(fields.compression);
        out.Le32(uint32_t(fields.pixels.size())).Le32(2835).Le32(2835);
        out.Le32(fields.coloursUsed).Le32(0);
        if (fields.headerSize > 40)
            out.Fill(fields.headerSize - 40, 0);
    }
    for (uint32_t mask : fields.masks)
        out.Le32(mask);
    for (uint32_t i = 0; i < fields.tableEntries; ++i) {
        out.U8(TableBlue(i)).U8(TableGreen(i)).U8(TableRed(i));
        if (!core)
            out.U8(0);
    }
    out.Bytes(fields.pixels);
    return out.bytes();
}

BmpFields BmpPicture(uint16_t bitCount, int32_t width, int32_t height, Bytes pixels) {
    BmpFields fields;
    fields.bitCount = bitCount;
    fields.width = width;
    fields.height = height;
    fields.pixels = std::move(pixels);
    return fields;
}

BmpFields WithTable(BmpFields fields, uint32_t coloursUsed, uint32_t entries) {
    fields.coloursUsed = coloursUsed;
    fields.tableEntries = entries;
    return fields;
}

namespace {

BmpFields WithHeader(BmpFields fields, uint32_t headerSize) {
    fields.headerSize = headerSize;
    return fields;
}

BmpFields WithPixelsAt(BmpFields fields, uint32_t pixelsAt) {
    fields.pixelsAt = pixelsAt;
    return fields;
}

} // namespace

std::vector<NamedBmp> HostileBmps() {
    // 4 x 2 at 8 bits: rows of 4 bytes naming indexes up to 255.
    const BmpFields high = BmpPicture(8, 4, 2, {0, 1, 2, 255, 17, 128, 3, 1});
    return {
        // Two entries declared and written; the pixels name indexes up to 255.
        {"short-table-8", WithTable(high, 2, 2)},
        // Three entries of 16; 4 x 2 at 4 bits, rows of 4 bytes (2 used).
        {"short-table-4",
         WithTable(BmpPicture(4, 4, 2, {0x01, 0x2F, 0, 0, 0xE3, 0x10, 0, 0}), 3, 3)},
        // One entry of 2; 4 x 2 at 1 bit, rows of 4 bytes (1 used).
        {"short-table-1", WithTable(BmpPicture(1, 4, 2, {0xA0, 0, 0, 0, 0x50, 0, 0, 0}), 1, 1)},
        // No table at all: 256 entries declared (colours used 0), none written.
        {"no-table-8", high},
        // The header declares 256 entries; the pixels start after 16 of them.
        {"table-cut-8", WithTable(high, 0, 16)},
        // Pixel data offsets inside the information header.
        {"pixels-in-header-8", WithPixelsAt(WithTable(high, 2, 2), 20)},
        {"pixels-in-header-24", WithPixelsAt(BmpPicture(24, 4, 2, Bytes(24, 0x5A)), 30)},
        // The 12-byte header's table of 256 three-byte entries, cut to 4.
        {"core-table-cut-8", WithHeader(WithTable(high, 0, 4), 12)},
        // Huge pictures in a few bytes: 16000 x 16000 at 24 bits (768 MB of
        // pixels), the same top row first, 60000 x 60000 at 1 bit, 30000 x
        // 30000 at 32 bits with a V5 header, 65535 x 65535 with the core
        // header, and 4 x 2^31 (a height of INT32_MIN).
        {"huge-24", BmpPicture(24, 16000, 16000, Bytes(64, 0x33))},
        {"huge-top-down-24", BmpPicture(24, 16000, -16000, Bytes(64, 0x33))},
        {"huge-1", WithTable(BmpPicture(1, 60000, 60000, Bytes(64, 0xA5)), 0, 2)},
        {"huge-v5-32", WithHeader(BmpPicture(32, 30000, 30000, Bytes(64, 0x77)), 124)},
        {"huge-core-24", WithHeader(BmpPicture(24, 65535, 65535, Bytes(64, 0x11)), 12)},
        {"height-int-min", BmpPicture(24, 4, INT32_MIN, Bytes(64, 0x22))},
    };
}

Bytes HostileBmpArchive() {
    std::vector<Bytes> members;
    for (const NamedBmp& bmp : HostileBmps())
        members.push_back(WriteBmpFile(bmp.fields));
    // 2 x 2 at 24 bits: rows of 8 bytes, bottom row first.
    members.push_back(
        WriteBmpFile(BmpPicture(24, 2, 2, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0})));
    return WriteVafArchive(members);
}

std::string BmpPixelAt(const std::string& bmp, uint32_t x, uint32_t y) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(bmp.data());
    const uint32_t width = LoadLe32(b + 18), height = LoadLe32(b + 22);
    const uint8_t* p =
        b + LoadLe32(b + 10) + size_t(BmpRowStride(width, 24)) * (height - 1 - y) + 3 * x;
    return std::string{char(p[2]), char(p[1]), char(p[0])};
}

} // namespace quorlend::testing
