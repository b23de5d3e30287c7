/*
 * Turns pixel areas into SMSSM pictures and whole archives for tests. Both encode functions pass
 * the pixels to the library's encoder through AreaOf and LibraryEncoding, turn a failing result
 * into std::invalid_argument, and patch the returned bytes with WithTestFields. The predecessor
 * lookup, the coding choice and the residual packing work without the library. Archives go either
 * through the library's writer or field by field, with SmssmPictureOffset giving the table's
 * values. The two pixel makers depend only on their inputs and a seed.
 */
#include "tests/support/SmssmEncoder.h"

#include "formats/SmssmWriter.h"
#include "smssm/SmssmPictureHeader.h"

#include "tests/support/ByteWriter.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace quorlend::testing {
namespace {

// The format's predecessor table, (row, column) per cell; -1, -1 for roots.
constexpr int PredecessorTable[8][8][2] = {
    {{1, 1}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 6}},
    {{1, 1}, {2, 2}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 5}, {1, 6}},
    {{2, 1}, {2, 2}, {3, 3}, {3, 3}, {3, 4}, {3, 4}, {2, 5}, {2, 6}},
    {{3, 1}, {3, 2}, {3, 3}, {-1, -1}, {-1, -1}, {3, 4}, {3, 5}, {3, 6}},
    {{4, 1}, {4, 2}, {4, 3}, {-1, -1}, {-1, -1}, {4, 4}, {4, 5}, {4, 6}},
    {{5, 1}, {5, 2}, {4, 3}, {4, 3}, {4, 4}, {4, 4}, {5, 5}, {5, 6}},
    {{6, 1}, {5, 2}, {5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 5}, {6, 6}},
    {{6, 1}, {6, 1}, {6, 2}, {6, 3}, {6, 4}, {6, 5}, {6, 6}, {6, 6}},
};

// Inclusive bounds of a signed field of 2, 4, 6 and 8 bits, indexed by coding number.
constexpr int CodingLow[4] = {-2, -8, -32, -128};
constexpr int CodingHigh[4] = {1, 7, 31, 127};

// Climbs from coding 0 until the residual fits: 1 gives 0, 2 gives 1, -9 gives 2. The loop has no
// bound of its own; it ends because the residuals come from int8_t, and coding 3 holds that whole
// range.
uint8_t CodingFor(int residual) {
    uint8_t coding = 0;
    while (residual < CodingLow[coding] || residual > CodingHigh[coding])
        ++coding;
    return coding;
}

// The tests' variations of a member the library made: header byte 0 and
// bits 7-6 of every coded flag, which the decoder ignores.
Bytes WithTestFields(const ByteBuffer& member, const SmssmEncodeOptions& options) {
    Bytes out(member.data(), member.data() + member.size());
    out[0] = options.headerByte0;
    // Bytes 6 and 7 are the two sides of the block grid, and the flags follow the 8-byte header,
    // one byte per block.
    const uint32_t blocks = uint32_t(out[6]) * out[7];
    for (uint32_t i = 0; i < blocks; ++i) {
        uint8_t& flag = out[8 + i];
        // An empty block is marked by the whole byte, so adding bits to it would turn it into a
        // coded block that has no data.
        if (flag == SmssmEmptyBlockFlag)
            continue;
        // The shift binds before the OR: ignoredFlagBits 1 adds 0x40, and the codings in bits 5-0
        // stay as they were.
        flag = uint8_t(flag | options.ignoredFlagBits << 6);
        // For example, flag 0x00 (coding 0 for all three components) with ignoredFlagBits 2
        // becomes 0x80, which is 128.
        if (flag == SmssmEmptyBlockFlag) // would read as empty; bits 7-6 are free to change
            flag = 0x00;
    }
    return out;
}

SmssmEncoding LibraryEncoding(const SmssmEncodeOptions& options, SmssmHeaderFields fields) {
    // Checked here although the value goes to WithTestFields: 4 << 6 is 256, which would drop out
    // of the flag byte unnoticed.
    if (options.ignoredFlagBits > 3)
        throw std::invalid_argument("no such SMSSM picture");
    SmssmEncoding encoding;
    encoding.width = fields.width;
    encoding.height = fields.height;
    encoding.differenceFlag = fields.differenceFlag;
    encoding.emptyBlocks = options.emptyBlocks;
    encoding.minimumCoding = options.minimumCoding;
    return encoding;
}

// The pointer leads into pixels.bytes, so the area is good only while pixels lives and keeps its
// size.
SmssmPixelArea AreaOf(const SmssmPixels& pixels) {
    return {pixels.blocksAcross, pixels.blocksDown, pixels.bytes.data()};
}

} // namespace

// The cell must be below 64. Cell 0 gives (1,1), so 9; cell 27 is the root (3,3) and gives -1.
// Testing the row is enough, as the roots have -1 in both places.
int SmssmPredecessor(uint32_t cell) {
    const int* p = PredecessorTable[cell / 8][cell % 8];
    return p[0] < 0 ? -1 : p[0] * 8 + p[1];
}

// The largest need among the 64 decides: 63 zeros and a single 40 give coding 3.
uint8_t SmallestSmssmCoding(const int8_t residuals[64]) {
    uint8_t coding = 0;
    for (uint32_t k = 0; k < 64; ++k)
        coding = std::max(coding, CodingFor(residuals[k]));
    return coding;
}

Bytes PackSmssmResiduals(uint8_t coding, const int8_t residuals[64]) {
    Bytes out;
    // Going through uint8_t keeps the two's complement pattern, and the mask stops a negative
    // residual's upper bits from spilling into its neighbours: -1 under mask 3 is 3.
    auto bits = [&](uint32_t k, uint32_t mask) { return uint32_t(uint8_t(residuals[k])) & mask; };
    switch (coding) {
    case 0:
        // The first residual takes the top bits: 1, 0, -1, -2 pack as 01 00 11 10, which is 0x4E.
        for (uint32_t j = 0; j < 16; ++j)
            out.push_back(uint8_t(bits(4 * j, 3) << 6 | bits(4 * j + 1, 3) << 4 |
                                  bits(4 * j + 2, 3) << 2 | bits(4 * j + 3, 3)));
        break;
    case 1:
        // The even cell takes the high nibble: 1 and -1 give 0x1F.
        for (uint32_t j = 0; j < 32; ++j)
            out.push_back(uint8_t(bits(2 * j, 15) << 4 | bits(2 * j + 1, 15)));
        break;
    case 2:
        // Four residuals share three bytes. The first three fill bits 5-0 of a byte each; the
        // fourth is split into pairs, highest first, over their bits 7-6. A fourth of -2 (111110)
        // beside three zeros gives C0 C0 80.
        for (uint32_t j = 0; j < 16; ++j) {
            uint32_t fourth = bits(4 * j + 3, 63);
            out.push_back(uint8_t(bits(4 * j, 63) | (fourth >> 4) << 6));
            out.push_back(uint8_t(bits(4 * j + 1, 63) | ((fourth >> 2) & 3) << 6));
            out.push_back(uint8_t(bits(4 * j + 2, 63) | (fourth & 3) << 6));
        }
        break;
    default:
        for (uint32_t k = 0; k < 64; ++k)
            out.push_back(uint8_t(residuals[k]));
        break;
    }
    return out;
}

Bytes EncodeSmssmFullPicture(const SmssmPixels& pixels, const SmssmEncodeOptions& options,
                             SmssmHeaderFields fields) {
    ByteBuffer member;
    // The quorlend:: prefix names the library's function, not this one of the same name in the
    // testing namespace.
    if (quorlend::EncodeSmssmFullPicture(AreaOf(pixels), LibraryEncoding(options, fields),
                                         member) != ResultOk)
        throw std::invalid_argument("no such SMSSM picture");
    return WithTestFields(member, options);
}

Bytes EncodeSmssmDifferencePicture(const SmssmPixels& base, const SmssmPixels& target,
                                   const SmssmEncodeOptions& options, SmssmHeaderFields fields) {
    ByteBuffer member;
    if (quorlend::EncodeSmssmDifferencePicture(
            AreaOf(base), AreaOf(target), LibraryEncoding(options, fields), member) != ResultOk)
        throw std::invalid_argument("a difference picture needs the same grid and a flag");
    return WithTestFields(member, options);
}

uint32_t SmssmPictureOffset(const std::vector<SmssmArchivePicture>& pictures, size_t k) {
    // 24 is the 16-byte signature area, the file size and the end mark; 6 is a 4-byte offset and a
    // 2-byte reference number per picture. With two pictures the first starts at 36. A k equal to
    // the picture count gives the file's size.
    uint32_t offset = uint32_t(24 + 6 * pictures.size());
    for (size_t i = 0; i < k; ++i)
        offset += uint32_t(pictures[i].bytes.size());
    return offset;
}

Bytes SmssmHead(std::initializer_list<uint32_t> table, const char* signature,
                const std::string& rest) {
    ByteWriter w;
    w.Text(signature).Text(rest);
    for (uint32_t value : table)
        w.Le32(value);
    return w.bytes();
}

Bytes SmssmHeadWithPictures() {
    Bytes file = SmssmHead({28, 30, 40, 0xFFFFFFFF});
    // The head is 16 + 4 * 4 = 32 bytes; zeros bring it to the 40 that the table states as the
    // size.
    file.resize(40, 0);
    return file;
}

Bytes WriteSmssmArchive(const std::vector<SmssmArchivePicture>& pictures) {
    std::vector<ArchiveMember> members(pictures.size());
    for (size_t k = 0; k < pictures.size(); ++k) {
        members[k].storage = MemberStorage::Stored;
        // The members point into the pictures' own bytes, which must stay in place until the
        // archive is written.
        members[k].bytes = pictures[k].bytes.data();
        members[k].size = uint32_t(pictures[k].bytes.size());
        const uint16_t reference = pictures[k].referenceNumber;
        // Reference numbers count from 1 and member indexes from 0, so 3 becomes member 2, while 0
        // has no index and needs its own value.
        members[k].base = reference == 0 ? NoBaseMember : uint32_t(reference - 1);
    }
    return WriteArchiveOrStop(quorlend::WriteSmssmArchive, members);
}

Bytes LayOutSmssmArchive(const std::vector<SmssmArchivePicture>& pictures) {
    ByteWriter out;
    out.Text("SMSSM PIC").Fill(7, 0);
    for (size_t k = 0; k < pictures.size(); ++k)
        out.Le32(SmssmPictureOffset(pictures, k));
    // The offset past the last picture is where the file ends, so the same function supplies the
    // size.
    out.Le32(SmssmPictureOffset(pictures, pictures.size())).Le32(0xFFFFFFFF);
    for (const SmssmArchivePicture& picture : pictures)
        out.Le16(picture.referenceNumber);
    for (const SmssmArchivePicture& picture : pictures)
        out.Bytes(picture.bytes);
    return out.bytes();
}

SmssmPixels MakePhotoLikePixels(uint32_t blocksAcross, uint32_t blocksDown, uint32_t seed) {
    SmssmPixels pixels(blocksAcross, blocksDown);
    // One generator serves the blobs first and the noise after, so adding, removing or reordering
    // a draw changes the pixels that follow for a given seed.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 2.5);
    const double w = pixels.width();
    const double h = pixels.height();
    // A few soft blobs over a sky-to-ground gradient.
    struct Blob {
        double x, y, radius, strength[3];
    };
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Blob> blobs;
    // Braced lists are evaluated left to right, which fixes the order of the draws. Radii run from
    // 5 to 25 percent of the width, strengths from -80 to 80.
    for (int i = 0; i < 6; ++i)
        blobs.push_back(
            {unit(random) * w,
             unit(random) * h,
             (0.05 + 0.2 * unit(random)) * w,
             {unit(random) * 160 - 80, unit(random) * 160 - 80, unit(random) * 160 - 80}});
    for (uint32_t row = 0; row < pixels.height(); ++row)
        for (uint32_t x = 0; x < pixels.width(); ++x) {
            const double u = x / w;
            const double v = row / h;
            double base[3] = {60 + 150 * v, 90 + 80 * u * v, 140 - 70 * u + 30 * std::sin(9 * v)};
            for (const Blob& b : blobs) {
                double dx = x - b.x;
                double dy = row - b.y;
                // 1 at the blob's centre and about 0.37 at one radius; the radius is at least 0.05
                // * w, so the division holds.
                double fall = std::exp(-(dx * dx + dy * dy) / (b.radius * b.radius));
                for (int c = 0; c < 3; ++c)
                    base[c] += b.strength[c] * fall;
            }
            for (uint32_t c = 0; c < 3; ++c) {
                // Gradient, blobs and noise together can leave 0..255; without the clamp below,
                // 260 would wrap to 4.
                double value = base[c] + noise(random);
                pixels.at(x, row, c) = uint8_t(std::clamp(std::lround(value), 0L, 255L));
            }
        }
    return pixels;
}

SmssmPixels MakeChangedPixels(const SmssmPixels& base, uint32_t seed) {
    SmssmPixels changed = base;
    std::mt19937 random(seed);
    const uint32_t w = base.width();
    const uint32_t h = base.height();
    // A recoloured rectangle somewhere in the picture, a quarter of each side.
    const uint32_t x0 = uint32_t(random() % (w - w / 4 + 1));
    // The + 1 lets the rectangle touch the far edge: with h 16 the remainder is 0..12, and 12 + 4
    // is 16. It also keeps the divisor above 0.
    const uint32_t y0 = uint32_t(random() % (h - h / 4 + 1));
    const uint8_t shift[3] = {uint8_t(random()), uint8_t(random()), uint8_t(random())};
    // Halving both parts keeps the sum at 127 + 127 = 254 or less, so nothing wraps.
    for (uint32_t row = y0; row < y0 + h / 4; ++row)
        for (uint32_t x = x0; x < x0 + w / 4; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                changed.at(x, row, c) = uint8_t(base.at(x, row, c) / 2 + shift[c] / 2);
    return changed;
}

} // namespace quorlend::testing
