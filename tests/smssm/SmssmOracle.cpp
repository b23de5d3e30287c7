/*
 * Works in two passes: the first adds up the bytes the block flags call for, the second walks the
 * same flags and writes pixels. For each component of a coded block, the packed field is expanded
 * into 64 residuals, then each cell's value is summed from the block's seed along its chain of
 * predecessors.
 */
#include "tests/smssm/SmssmOracle.h"

#include "tests/support/SmssmEncoder.h"

namespace quorlend::testing {
namespace {

// Two's complement of the given width: for 4 bits, 7 stays 7, 8 becomes -8 and 15 becomes -1.
int SignedField(uint32_t value, uint32_t width) {
    return value >= (1u << (width - 1)) ? int(value) - int(1u << width) : int(value);
}

int CellValue(int cell, uint8_t seed, const int residuals[64]) {
    int p = SmssmPredecessor(uint32_t(cell));
    int before = p < 0 ? seed : CellValue(p, seed, residuals);
    // The mask wraps sums in both directions: 254 + 3 gives 1, and 0 - 1 gives 255.
    return (before + residuals[cell]) & 0xFF;
}

} // namespace

void OracleResiduals(uint8_t coding, const uint8_t* field, int residuals[64]) {
    for (uint32_t k = 0; k < 64; ++k) {
        switch (coding) {
        case 0: {
            static const int pairs[4] = {0, 1, -2, -1};
            // The first residual sits in the top two bits, so byte 0x1B yields 0, 1, -2, -1.
            residuals[k] = pairs[(field[k / 4] >> (6 - 2 * (k % 4))) & 3];
            break;
        }
        case 1:
            residuals[k] = SignedField(k % 2 == 0 ? field[k / 2] >> 4 : field[k / 2] & 15, 4);
            break;
        case 2: {
            const uint8_t* group = field + 3 * (k / 4);
            // Three bytes carry four residuals; the fourth is split over their top bit pairs, so
            // 0x40, 0x80, 0xC0 give 16 + 8 + 3 = 27.
            uint32_t value = k % 4 < 3 ? group[k % 4] & 63u
                                       : (uint32_t(group[0] >> 6) << 4) |
                                             (uint32_t(group[1] >> 6) << 2) | (group[2] >> 6);
            residuals[k] = SignedField(value, 6);
            break;
        }
        default:
            residuals[k] = SignedField(field[k], 8);
            break;
        }
    }
}

bool OracleDecodeSmssm(const Bytes& member, Bytes& pixels) {
    if (member.size() < 8)
        return false;
    const bool difference = member[1] != 0;
    const uint32_t nx = member[6];
    const uint32_t ny = member[7];
    size_t needed = 8 + size_t(nx) * ny;
    if (member.size() < needed)
        return false;
    for (size_t i = 0; i < size_t(nx) * ny; ++i) {
        uint8_t flag = member[8 + i];
        // Three seeds, then 16 bytes per coding step: flag 0x3F needs 3 + 3 * 64 = 195.
        if (flag != 0x80)
            needed += 3 + 16 * (((flag >> 4) & 3) + 1) + 16 * (((flag >> 2) & 3) + 1) +
                      16 * ((flag & 3) + 1);
    }
    if (member.size() < needed)
        return false;

    size_t data = 8 + size_t(nx) * ny;
    for (uint32_t by = 0; by < ny; ++by)
        for (uint32_t bx = 0; bx < nx; ++bx) {
            const uint8_t flag = member[8 + by * nx + bx];
            auto byteOf = [&](uint32_t r, uint32_t x, uint32_t c) -> uint8_t& {
                return pixels.at(((8 * by + r) * 8 * nx + 8 * bx + x) * 3 + c);
            };
            if (flag == 0x80) {
                if (!difference)
                    for (uint32_t r = 0; r < 8; ++r)
                        for (uint32_t x = 0; x < 8; ++x)
                            for (uint32_t c = 0; c < 3; ++c)
                                byteOf(r, x, c) = 0;
                continue;
            }
            const uint8_t* seeds = &member[data];
            size_t field = data + 3;
            for (uint32_t c = 0; c < 3; ++c) {
                const uint8_t coding = (flag >> (4 - 2 * c)) & 3;
                int residuals[64];
                OracleResiduals(coding, &member[field], residuals);
                field += 16 * (coding + 1);
                for (uint32_t cell = 0; cell < 64; ++cell) {
                    int value = CellValue(int(cell), seeds[c], residuals);
                    uint8_t& out = byteOf(cell / 8, cell % 8, c);
                    // A stored 128 means no change: 125 over a base of 10 gives 7, modulo 256.
                    out = difference ? uint8_t(out + value - 128) : uint8_t(value);
                }
            }
            // Empty blocks skip this, as they occupy no data.
            data = field;
        }
    return true;
}

} // namespace quorlend::testing
