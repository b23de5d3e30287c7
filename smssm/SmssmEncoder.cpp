#include "smssm/SmssmEncoder.h"

#include "smssm/SmssmPictureHeader.h"
#include "smssm/SmssmVectorTables.h"

#include <cstring>

namespace quorlend {
namespace {

constexpr uint32_t LargestGrid = 255;
constexpr uint32_t RootCells[4] = {27, 28, 35, 36}; // (3,3), (3,4), (4,3), (4,4)
constexpr uint32_t LongestRecord = SmssmSeedBytes + 3 * ResidualBytes(ComponentCoding::Residual8);

struct Tree {
    uint8_t predecessor[SmssmBlockCells]; // a root names itself
};
constexpr Tree MakeTree() {
    Tree tree{};
    for (uint32_t cell = 0; cell < SmssmBlockCells; ++cell)
        tree.predecessor[cell] = smssm_vector::RingOf(cell) == 0
                                     ? uint8_t(cell)
                                     : uint8_t(smssm_vector::PredecessorOf(cell));
    return tree;
}
constexpr Tree BlockTree = MakeTree();

// The most each coding's field holds above 0: residual r fits coding k when
// Spread(r) <= CodingTop[k], Spread(r) being r for r >= 0 and -r - 1 below,
// so that the OR of all spreads decides for the whole block.
constexpr uint8_t CodingTop[4] = {1, 7, 31, 127};
inline uint8_t Spread(uint8_t residual) {
    return uint8_t(residual ^ uint8_t(int8_t(residual) >> 7));
}
inline uint8_t CodingOfSpread(uint8_t spreads) {
    uint8_t coding = 0;
    while (spreads > CodingTop[coding])
        ++coding;
    return coding;
}

// The seed that puts the four roots' residuals in the narrowest field: the
// roots span a range on the circle of byte values (the complement of their
// widest gap); a coding holds it when the range is at most its field's span.
void ChooseSeed(const uint8_t values[SmssmBlockCells], uint8_t& seed, uint8_t& coding) {
    uint8_t root[4];
    for (uint32_t i = 0; i < 4; ++i)
        root[i] = values[RootCells[i]];
    for (uint32_t i = 1; i < 4; ++i) // insertion sort of four
        for (uint32_t j = i; j > 0 && root[j - 1] > root[j]; --j) {
            const uint8_t t = root[j];
            root[j] = root[j - 1];
            root[j - 1] = t;
        }
    // The widest gap goes from root[i] up to the next root, circularly.
    uint32_t widest = 256 - (root[3] - root[0]);
    uint8_t low = root[0];
    for (uint32_t i = 0; i < 3; ++i)
        if (uint32_t(root[i + 1] - root[i]) > widest) {
            widest = root[i + 1] - root[i];
            low = root[i + 1];
        }
    const uint32_t range = 256 - widest; // 0..255: the roots lie in low .. low + range
    coding = 0;
    while (range > 2u * CodingTop[coding] + 1)
        ++coding;
    // The highest root gets the field's top value; the lowest is then in range.
    seed = uint8_t(low + range - CodingTop[coding]);
}

void PackResiduals(uint8_t coding, const uint8_t r[SmssmBlockCells], uint8_t* out) {
    switch (coding) {
    case 0:
        for (uint32_t j = 0; j < 16; ++j)
            out[j] = uint8_t((r[4 * j] & 3) << 6 | (r[4 * j + 1] & 3) << 4 |
                             (r[4 * j + 2] & 3) << 2 | (r[4 * j + 3] & 3));
        break;
    case 1:
        for (uint32_t j = 0; j < 32; ++j)
            out[j] = uint8_t((r[2 * j] & 15) << 4 | (r[2 * j + 1] & 15));
        break;
    case 2:
        for (uint32_t j = 0; j < 16; ++j) {
            const uint32_t fourth = r[4 * j + 3] & 63u;
            out[3 * j] = uint8_t((r[4 * j] & 63) | (fourth >> 4) << 6);
            out[3 * j + 1] = uint8_t((r[4 * j + 1] & 63) | ((fourth >> 2) & 3) << 6);
            out[3 * j + 2] = uint8_t((r[4 * j + 2] & 63) | (fourth & 3) << 6);
        }
        break;
    default:
        std::memcpy(out, r, SmssmBlockCells);
        break;
    }
}

// One component's 64 values: its seed, coding and residual field at `out`;
// returns the bytes written after the seed (16..64).
uint32_t EncodeComponent(const uint8_t values[SmssmBlockCells], uint8_t minimumCoding,
                         uint8_t& seed, uint8_t& coding, uint8_t* out) {
    uint8_t residuals[SmssmBlockCells];
    uint8_t spreads = 0;
    for (uint32_t cell = 0; cell < SmssmBlockCells; ++cell) {
        residuals[cell] = uint8_t(values[cell] - values[BlockTree.predecessor[cell]]);
        spreads |= Spread(residuals[cell]); // the roots' own 0 spreads nothing
    }
    uint8_t rootCoding = 0;
    ChooseSeed(values, seed, rootCoding);
    for (uint32_t root : RootCells)
        residuals[root] = uint8_t(values[root] - seed);
    coding = CodingOfSpread(spreads);
    if (coding < rootCoding)
        coding = rootCoding;
    if (coding < minimumCoding)
        coding = minimumCoding;
    PackResiduals(coding, residuals, out);
    return ResidualBytes(ComponentCoding(coding));
}

// Encodes a picture whose cell values come from values(bx, by, c, cells);
// stored(bx, by) false makes the block empty (flag 128).
template <typename ValuesOf, typename IsStored>
Result EncodePicture(uint32_t nx, uint32_t ny, uint8_t differenceFlag,
                     const SmssmEncoding& encoding, ValuesOf valuesOf, IsStored isStored,
                     ByteBuffer& member) {
    member.Clear();
    if (nx > LargestGrid || ny > LargestGrid || encoding.minimumCoding > 3)
        return ResultUnknownFormat;
    const uint32_t blocks = nx * ny;
    if (!member.Reserve(SmssmPictureHeaderSize + blocks * (1 + LongestRecord)))
        return ResultNoMemory;
    uint8_t* out = member.data();
    const uint16_t width = encoding.width ? encoding.width : uint16_t(SmssmBlockSide * nx);
    const uint16_t height = encoding.height ? encoding.height : uint16_t(SmssmBlockSide * ny);
    const uint8_t header[SmssmPictureHeaderSize] = {0,
                                                    differenceFlag,
                                                    uint8_t(width),
                                                    uint8_t(width >> 8),
                                                    uint8_t(height),
                                                    uint8_t(height >> 8),
                                                    uint8_t(nx),
                                                    uint8_t(ny)};
    std::memcpy(out, header, SmssmPictureHeaderSize);
    uint8_t* flag = out + SmssmPictureHeaderSize;
    uint8_t* record = flag + blocks;
    for (uint32_t by = 0; by < ny; ++by)
        for (uint32_t bx = 0; bx < nx; ++bx, ++flag) {
            if (encoding.emptyBlocks && !isStored(bx, by)) {
                *flag = SmssmEmptyBlockFlag;
                continue;
            }
            uint8_t* seeds = record;
            uint8_t* data = record + SmssmSeedBytes;
            uint8_t codings[3];
            for (uint32_t c = 0; c < 3; ++c) {
                uint8_t values[SmssmBlockCells];
                valuesOf(bx, by, c, values);
                data += EncodeComponent(values, encoding.minimumCoding, seeds[c], codings[c], data);
            }
            // Bits 7-6 stay 0, so a coded flag is never the empty one.
            *flag = uint8_t(codings[0] << 4 | codings[1] << 2 | codings[2]);
            record = data;
        }
    member.SetSize(uint32_t(record - out));
    return ResultOk;
}

inline size_t PixelOffset(uint32_t nx, uint32_t bx, uint32_t by, uint32_t row) {
    return ((size_t(SmssmBlockSide) * by + row) * SmssmBlockSide * nx + SmssmBlockSide * bx) *
           SmssmBytesPerPixel;
}

bool BlockIsBlack(const SmssmPixelArea& area, uint32_t bx, uint32_t by) {
    for (uint32_t row = 0; row < SmssmBlockSide; ++row) {
        const uint8_t* at = area.bytes + PixelOffset(area.blocksAcross, bx, by, row);
        uint8_t any = 0;
        for (uint32_t i = 0; i < SmssmBlockSide * SmssmBytesPerPixel; ++i)
            any |= at[i];
        if (any)
            return false;
    }
    return true;
}

bool BlocksEqual(const SmssmPixelArea& a, const SmssmPixelArea& b, uint32_t bx, uint32_t by) {
    for (uint32_t row = 0; row < SmssmBlockSide; ++row) {
        const size_t at = PixelOffset(a.blocksAcross, bx, by, row);
        if (std::memcmp(a.bytes + at, b.bytes + at, SmssmBlockSide * SmssmBytesPerPixel) != 0)
            return false;
    }
    return true;
}

} // namespace

Result EncodeSmssmFullPicture(const SmssmPixelArea& pixels, const SmssmEncoding& encoding,
                              ByteBuffer& member) {
    const uint32_t nx = pixels.blocksAcross;
    auto valuesOf = [&](uint32_t bx, uint32_t by, uint32_t c, uint8_t* cells) {
        for (uint32_t row = 0; row < SmssmBlockSide; ++row) {
            const uint8_t* at = pixels.bytes + PixelOffset(nx, bx, by, row) + c;
            for (uint32_t x = 0; x < SmssmBlockSide; ++x)
                cells[SmssmBlockSide * row + x] = at[SmssmBytesPerPixel * x];
        }
    };
    auto stored = [&](uint32_t bx, uint32_t by) { return !BlockIsBlack(pixels, bx, by); };
    return EncodePicture(nx, pixels.blocksDown, 0, encoding, valuesOf, stored, member);
}

Result EncodeSmssmDifferencePicture(const SmssmPixelArea& base, const SmssmPixelArea& target,
                                    const SmssmEncoding& encoding, ByteBuffer& member) {
    member.Clear();
    if (base.blocksAcross != target.blocksAcross || base.blocksDown != target.blocksDown ||
        encoding.differenceFlag == 0)
        return ResultUnknownFormat;
    const uint32_t nx = base.blocksAcross;
    // Decoding adds (value - 128) to the base, so value = target - base + 128.
    auto valuesOf = [&](uint32_t bx, uint32_t by, uint32_t c, uint8_t* cells) {
        for (uint32_t row = 0; row < SmssmBlockSide; ++row) {
            const size_t at = PixelOffset(nx, bx, by, row) + c;
            for (uint32_t x = 0; x < SmssmBlockSide; ++x)
                cells[SmssmBlockSide * row + x] =
                    uint8_t(target.bytes[at + SmssmBytesPerPixel * x] -
                            base.bytes[at + SmssmBytesPerPixel * x] + 128);
        }
    };
    auto stored = [&](uint32_t bx, uint32_t by) { return !BlocksEqual(base, target, bx, by); };
    return EncodePicture(nx, base.blocksDown, encoding.differenceFlag, encoding, valuesOf, stored,
                         member);
}

} // namespace quorlend
