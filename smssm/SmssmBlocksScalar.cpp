// The plain decoder path: byte by byte, for processors without SSSE3, and
// the reference that the vector paths are tested against.
#include "smssm/SmssmBlockPaths.h"
#include "smssm/SmssmBlockWalk.h"

#include <cstring>

namespace quorlend {
namespace {

// Two's-complement sign extension of the 2-, 4- and 6-bit residual fields,
// kept as bytes because every sum is taken modulo 256.
constexpr uint8_t Signed2[4] = {0, 1, 0xFE, 0xFF};
constexpr uint8_t Signed4[16] = {0,    1,    2,    3,    4,    5,    6,    7,
                                 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
struct Signed6Table {
    uint8_t value[64];
};
constexpr Signed6Table MakeSigned6() {
    Signed6Table table{};
    for (uint32_t v = 0; v < 64; ++v)
        table.value[v] = uint8_t(v < 32 ? v : v + 0xC0); // v - 64 modulo 256
    return table;
}
constexpr Signed6Table Signed6 = MakeSigned6();

// The predecessor tree: each quadrant of the 8x8 block grows from its cell
// nearest the centre. A cell steps one row toward its root when its row
// distance is at least its column distance, and one column when its column
// distance is at least its row distance. Listing the cells ring by ring
// (Chebyshev distance 1, 2, 3 from their root) puts every cell after its
// predecessor, which is one ring nearer.
constexpr uint32_t RootCells[4] = {3 * 8 + 3, 3 * 8 + 4, 4 * 8 + 3, 4 * 8 + 4};
constexpr uint32_t TreeStepCount = SmssmBlockCells - 4;
struct TreeSteps {
    uint8_t cell[TreeStepCount];
    uint8_t predecessor[TreeStepCount];
};
constexpr int Distance(int a, int b) {
    return a > b ? a - b : b - a;
}
constexpr TreeSteps MakeTreeSteps() {
    TreeSteps steps{};
    uint32_t n = 0;
    for (int ring = 1; ring <= 3; ++ring)
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col) {
                const int rootRow = row < 4 ? 3 : 4;
                const int rootCol = col < 4 ? 3 : 4;
                const int dr = Distance(row, rootRow);
                const int dc = Distance(col, rootCol);
                if ((dr > dc ? dr : dc) != ring)
                    continue;
                int predRow = row;
                int predCol = col;
                if (dr >= dc)
                    predRow += row < rootRow ? 1 : -1;
                if (dc >= dr)
                    predCol += col < rootCol ? 1 : -1;
                steps.cell[n] = uint8_t(row * 8 + col);
                steps.predecessor[n] = uint8_t(predRow * 8 + predCol);
                ++n;
            }
    return steps;
}
constexpr TreeSteps Tree = MakeTreeSteps();

// Whole bytes of Residual2 and Residual4 fields at once: the residuals that
// one field byte holds, sign-extended through the small tables above, in
// residual order.
struct ByteExpansions {
    uint8_t residual2[256][4];
    uint8_t residual4[256][2];
};
constexpr ByteExpansions MakeByteExpansions() {
    ByteExpansions table{};
    for (uint32_t b = 0; b < 256; ++b) {
        for (uint32_t k = 0; k < 4; ++k)
            table.residual2[b][k] = Signed2[(b >> (6 - 2 * k)) & 3];
        table.residual4[b][0] = Signed4[b >> 4];
        table.residual4[b][1] = Signed4[b & 15];
    }
    return table;
}
constexpr ByteExpansions Expand = MakeByteExpansions();

// Residuals of one component into work[0..63], from `data` (16 to 64 bytes).
inline void UnpackResiduals(ComponentCoding coding, const uint8_t* data, uint8_t* work) {
    switch (coding) {
    case ComponentCoding::Residual2:
        for (uint32_t j = 0; j < 16; ++j)
            std::memcpy(work + 4 * j, Expand.residual2[data[j]], 4);
        break;
    case ComponentCoding::Residual4:
        for (uint32_t j = 0; j < 32; ++j)
            std::memcpy(work + 2 * j, Expand.residual4[data[j]], 2);
        break;
    case ComponentCoding::Residual6:
        for (uint32_t j = 0; j < 16; ++j) {
            const uint32_t b0 = data[3 * j];
            const uint32_t b1 = data[3 * j + 1];
            const uint32_t b2 = data[3 * j + 2];
            work[4 * j] = Signed6.value[b0 & 63];
            work[4 * j + 1] = Signed6.value[b1 & 63];
            work[4 * j + 2] = Signed6.value[b2 & 63];
            work[4 * j + 3] = Signed6.value[(b0 >> 6) << 4 | (b1 >> 6) << 2 | (b2 >> 6)];
        }
        break;
    case ComponentCoding::Residual8:
        std::memcpy(work, data, SmssmBlockCells);
        break;
    }
}

// Turns residuals into cell values in place: roots get the seed, every other
// cell its predecessor's value, all modulo 256.
inline void SumAlongTree(uint8_t* work, uint8_t seed) {
    for (uint32_t root : RootCells)
        work[root] = uint8_t(work[root] + seed);
#pragma GCC unroll 60
    for (uint32_t i = 0; i < TreeStepCount; ++i)
        work[Tree.cell[i]] = uint8_t(work[Tree.cell[i]] + work[Tree.predecessor[i]]);
}

struct ScalarKernel {
    using Block = SmssmBlockValues;

    // In a difference picture the value minus 128 is what gets added, so the
    // seeds carry the -128 (adding 128 modulo 256 flips the top bit).
    template <bool Difference>
    const uint8_t* Decode(uint8_t flag, const uint8_t* record, Block& cells) const {
        const uint8_t bias = Difference ? 0x80 : 0;
        const uint8_t* data = record + SmssmSeedBytes;
        for (uint32_t c = 0; c < 3; ++c) {
            const ComponentCoding coding = CodingOfComponent(flag, c);
            UnpackResiduals(coding, data, cells.component[c]);
            SumAlongTree(cells.component[c], uint8_t(record[c] ^ bias));
            data += ResidualBytes(coding);
        }
        return data;
    }

    template <bool Difference>
    static void Write(const Block& cells, uint8_t* block, uint32_t rowStride) {
        for (uint32_t r = 0; r < 8; ++r) {
            uint8_t* row = block + r * rowStride;
            const uint8_t* c0 = cells.component[0] + 8 * r;
            const uint8_t* c1 = cells.component[1] + 8 * r;
            const uint8_t* c2 = cells.component[2] + 8 * r;
            for (uint32_t x = 0; x < 8; ++x) {
                if (Difference) {
                    row[3 * x] = uint8_t(row[3 * x] + c0[x]);
                    row[3 * x + 1] = uint8_t(row[3 * x + 1] + c1[x]);
                    row[3 * x + 2] = uint8_t(row[3 * x + 2] + c2[x]);
                } else {
                    row[3 * x] = c0[x];
                    row[3 * x + 1] = c1[x];
                    row[3 * x + 2] = c2[x];
                }
            }
        }
    }
    void Store(const Block& cells, uint8_t* block, uint32_t rowStride) const {
        Write<false>(cells, block, rowStride);
    }
    void Add(const Block& cells, uint8_t* block, uint32_t rowStride) const {
        Write<true>(cells, block, rowStride);
    }
    void ToCells(const Block& from, SmssmBlockValues& cells) const { cells = from; }
};

} // namespace

const uint8_t* DecodeSmssmBlocksScalar(const SmssmPictureHeader& header, const uint8_t* blockStream,
                                       uint8_t* pixels, uint32_t pixelLength) {
    const ScalarKernel kernel{};
    if (header.differenceFlag != 0)
        return WalkSmssmBlocks<true>(kernel, header, blockStream, pixels, pixelLength);
    return WalkSmssmBlocks<false>(kernel, header, blockStream, pixels, pixelLength);
}

} // namespace quorlend
