#pragma once
// Byte-shuffle tables of the vector decoder paths, made at compile time from
// the block's tree and the pixel layout.
//
// A vector path holds one component of a block as four row pairs: pair j is
// cells 16j to 16j + 15, rows 2j and 2j + 1, row-major (the 256-bit path puts
// two pairs in one register, one per 128-bit lane). A shuffle table gives,
// for each destination byte, the source byte within 16, or Zero for 0.
#include "smssm/SmssmPictureHeader.h"

#include <cstdint>

namespace quorlend::smssm_vector {

constexpr uint8_t Zero = 0x80; // a shuffle index with the top bit set gives 0

struct alignas(16) Shuffle16 {
    uint8_t index[16];
};
struct alignas(32) Shuffle32 {
    uint8_t index[32];
};

// The same 16-byte table, or two of them, for both 128-bit lanes.
constexpr Shuffle32 Lanes(const Shuffle16& low, const Shuffle16& high) {
    Shuffle32 t{};
    for (uint32_t i = 0; i < 16; ++i) {
        t.index[i] = low.index[i];
        t.index[16 + i] = high.index[i];
    }
    return t;
}
constexpr Shuffle32 Lanes(const Shuffle16& both) {
    return Lanes(both, both);
}

// --- The tree -------------------------------------------------------------
//
// Cell (row, column) lies in the quadrant of its root, the quadrant's cell
// nearest the centre; its ring is its Chebyshev distance from that root
// (0 for the root), and its predecessor is one step nearer the root: a row
// when the row distance is at least the column distance, a column when the
// column distance is at least the row distance.
constexpr int Distance(int a, int b) {
    return a > b ? a - b : b - a;
}
constexpr int RingOf(uint32_t cell) {
    const int row = int(cell / 8), col = int(cell % 8);
    const int dr = Distance(row, row < 4 ? 3 : 4), dc = Distance(col, col < 4 ? 3 : 4);
    return dr > dc ? dr : dc;
}
constexpr uint32_t PredecessorOf(uint32_t cell) {
    const int row = int(cell / 8), col = int(cell % 8);
    const int rootRow = row < 4 ? 3 : 4, rootCol = col < 4 ? 3 : 4;
    const int dr = Distance(row, rootRow), dc = Distance(col, rootCol);
    const int predRow = dr >= dc ? row + (row < rootRow ? 1 : -1) : row;
    const int predCol = dc >= dr ? col + (col < rootCol ? 1 : -1) : col;
    return uint32_t(predRow * 8 + predCol);
}

// One step of the sum: pair `to` += shuffle(pair `from`) for the cells of
// `to` in `ring` whose predecessor lies in `from`.
struct TreeStep {
    uint8_t to;
    uint8_t from;
    uint8_t ring;
};
constexpr Shuffle16 TreeShuffle(TreeStep step) {
    Shuffle16 t{};
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t cell = 16u * step.to + i;
        const bool taken =
            RingOf(cell) == step.ring && RingOf(cell) > 0 && PredecessorOf(cell) / 16 == step.from;
        t.index[i] = taken ? uint8_t(PredecessorOf(cell) % 16) : Zero;
    }
    return t;
}

// The top half's steps in order (pairs 0 and 1, roots in pair 1); the bottom
// half mirrors them (pair p for 3 - p). Ring 1 lies in the inner pair; ring 2
// too, except the outer row, whose ring-2 cells hang from the inner pair;
// ring 3 hangs from ring 2 within each pair. The last two steps are
// independent of each other.
constexpr uint32_t TreeStepCount = 5;
constexpr TreeStep TopTreeSteps[TreeStepCount] = {
    {1, 1, 1}, {1, 1, 2}, {0, 1, 2}, {0, 0, 3}, {1, 1, 3}};
constexpr TreeStep Mirrored(TreeStep step) {
    return TreeStep{uint8_t(3 - step.to), uint8_t(3 - step.from), step.ring};
}

// Replays the steps of both halves on which cells are final: every step must
// read only final cells and write only cells not yet final, and at the end
// every cell must be final.
constexpr bool ReplayTreeStep(TreeStep step, bool (&final)[64]) {
    const Shuffle16 t = TreeShuffle(step);
    bool written[16] = {};
    for (uint32_t i = 0; i < 16; ++i) {
        if (t.index[i] == Zero)
            continue;
        const uint32_t cell = 16u * step.to + i;
        const uint32_t from = 16u * step.from + t.index[i];
        if (final[cell] || !final[from] || from != PredecessorOf(cell))
            return false;
        written[i] = true;
    }
    for (uint32_t i = 0; i < 16; ++i)
        if (written[i])
            final[16u * step.to + i] = true;
    return true;
}
constexpr bool TreeStepsSumTheWholeTree() {
    bool final[64] = {};
    for (uint32_t cell = 0; cell < 64; ++cell)
        final[cell] = RingOf(cell) == 0;
    for (uint32_t k = 0; k < TreeStepCount; ++k)
        if (!ReplayTreeStep(TopTreeSteps[k], final) ||
            !ReplayTreeStep(Mirrored(TopTreeSteps[k]), final))
            return false;
    for (bool f : final)
        if (!f)
            return false;
    return true;
}
static_assert(TreeStepsSumTheWholeTree(),
              "the shuffle steps must sum every cell after its predecessor");

struct TreeShuffles16 {
    Shuffle16 top[TreeStepCount];
    Shuffle16 bottom[TreeStepCount];
};
constexpr TreeShuffles16 MakeTreeShuffles16() {
    TreeShuffles16 t{};
    for (uint32_t k = 0; k < TreeStepCount; ++k) {
        t.top[k] = TreeShuffle(TopTreeSteps[k]);
        t.bottom[k] = TreeShuffle(Mirrored(TopTreeSteps[k]));
    }
    return t;
}
inline constexpr TreeShuffles16 TreeSteps16 = MakeTreeShuffles16();

// The 256-bit path holds the inner pairs [1 | 2] in one register and the
// outer pairs [0 | 3] in another: every step then stays within its lanes.
struct TreeShuffles32 {
    Shuffle32 step[TreeStepCount];
};
constexpr TreeShuffles32 MakeTreeShuffles32() {
    TreeShuffles32 t{};
    for (uint32_t k = 0; k < TreeStepCount; ++k)
        t.step[k] = Lanes(TreeSteps16.top[k], TreeSteps16.bottom[k]);
    return t;
}
inline constexpr TreeShuffles32 TreeSteps32 = MakeTreeShuffles32();

// Seed byte `component` of a register holding the three seeds in bytes 0-2,
// put at the roots of an inner pair (1 or 2) and 0 elsewhere.
constexpr Shuffle16 SeedShuffle(uint32_t component, uint32_t pair) {
    Shuffle16 t{};
    for (uint32_t i = 0; i < 16; ++i)
        t.index[i] = RingOf(16 * pair + i) == 0 ? uint8_t(component) : Zero;
    return t;
}
struct SeedShuffleSet {
    Shuffle16 pair1[3];
    Shuffle16 pair2[3];
    Shuffle32 inner[3]; // [pair 1 | pair 2]
};
constexpr SeedShuffleSet MakeSeedShuffles() {
    SeedShuffleSet t{};
    for (uint32_t c = 0; c < 3; ++c) {
        t.pair1[c] = SeedShuffle(c, 1);
        t.pair2[c] = SeedShuffle(c, 2);
        t.inner[c] = Lanes(t.pair1[c], t.pair2[c]);
    }
    return t;
}
inline constexpr SeedShuffleSet SeedShuffles = MakeSeedShuffles();

// --- Residual fields ------------------------------------------------------

// Sign extension of a nibble (Residual4) and of the two bit pairs of a
// nibble (Residual2: upper pair bits 3-2, lower pair bits 1-0).
constexpr Shuffle16 Signed4 = {
    {0, 1, 2, 3, 4, 5, 6, 7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF}};
constexpr uint8_t Signed2(uint32_t pair) {
    return uint8_t(pair < 2 ? pair : pair + 0xFC);
}
constexpr Shuffle16 PairOfNibble(bool upper) {
    Shuffle16 t{};
    for (uint32_t n = 0; n < 16; ++n)
        t.index[n] = Signed2(upper ? n >> 2 : n & 3);
    return t;
}
inline constexpr Shuffle16 UpperPair = PairOfNibble(true);
inline constexpr Shuffle16 LowerPair = PairOfNibble(false);

// Residual6: four groups of three bytes, from `offset` of a 16-byte load,
// one group to each 32-bit word (b0, b1, b2, 0).
constexpr Shuffle16 Residual6Spread(uint32_t offset) {
    Shuffle16 t{};
    for (uint32_t g = 0; g < 4; ++g) {
        for (uint32_t k = 0; k < 3; ++k)
            t.index[4 * g + k] = uint8_t(offset + 3 * g + k);
        t.index[4 * g + 3] = Zero;
    }
    return t;
}

// --- Interleaving components into pixels ----------------------------------
//
// From one row pair of each component, three 16-byte outputs: the first row's
// bytes 0-15, the last 8 bytes of the first row then of the second, and the
// second row's bytes 0-15. Byte k of a pixel row is component k % 3 of
// pixel k / 3.
constexpr uint32_t InterleaveOutputs = 3;
constexpr Shuffle16 InterleaveShuffle(uint32_t output, uint32_t component) {
    Shuffle16 t{};
    for (uint32_t i = 0; i < 16; ++i) {
        uint32_t rowByte = i, row = 0;
        if (output == 1) {
            rowByte = 16 + i % 8;
            row = i / 8;
        } else if (output == 2) {
            row = 1;
        }
        t.index[i] = rowByte % 3 == component ? uint8_t(8 * row + rowByte / 3) : Zero;
    }
    return t;
}
struct InterleaveShuffleSet {
    Shuffle16 xmm[InterleaveOutputs][3];
    Shuffle32 ymm[InterleaveOutputs][3];
};
constexpr InterleaveShuffleSet MakeInterleaveShuffles() {
    InterleaveShuffleSet t{};
    for (uint32_t o = 0; o < InterleaveOutputs; ++o)
        for (uint32_t c = 0; c < 3; ++c) {
            t.xmm[o][c] = InterleaveShuffle(o, c);
            t.ymm[o][c] = Lanes(t.xmm[o][c]);
        }
    return t;
}
inline constexpr InterleaveShuffleSet InterleaveShuffles = MakeInterleaveShuffles();

} // namespace quorlend::smssm_vector
