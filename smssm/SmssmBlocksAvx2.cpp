// The 256-bit decoder path for processors with AVX2. A component is two
// registers: the inner row pairs [1 | 2] (rows 2-5, with the roots) and the
// outer ones [0 | 3], one pair per 128-bit lane, so that every step of the
// tree and of the interleave stays within its lane.
#include "smssm/SmssmBlockPaths.h"

#if defined(QUORLEND_SMSSM_VECTOR_PATHS)
#include "smssm/SmssmBlockWalk.h"
#include "smssm/SmssmVectorTables.h"

#include <immintrin.h>

#include <cstring>

#define QUORLEND_AVX2 __attribute__((target("avx2")))

namespace quorlend {
namespace {

using namespace smssm_vector;

constexpr Shuffle32 Signed4Lanes = Lanes(Signed4);
constexpr Shuffle32 UpperPairLanes = Lanes(UpperPair);
constexpr Shuffle32 LowerPairLanes = Lanes(LowerPair);
constexpr Shuffle32 Residual6Inner = Lanes(Residual6Spread(0)); // loads at 12 and 24
constexpr Shuffle32 Residual6Outer = Lanes(Residual6Spread(0), Residual6Spread(4)); // 0 and 32
// A Residual2 field in both lanes, reordered so that the low lane's bytes
// 0-3 and 4-7 are field bytes 0-3 and 4-7 (pairs 0 and 1) and the high lane's
// are bytes 12-15 and 8-11 (pairs 3 and 2).
constexpr Shuffle32 Residual2Lanes = {{0,  1,  2,  3,  4, 5, 6,  7,  8, 9, 10, 11, 12, 13, 14, 15,
                                       12, 13, 14, 15, 8, 9, 10, 11, 0, 1, 2,  3,  4,  5,  6,  7}};

QUORLEND_AVX2 inline __m128i Load16(const uint8_t* from) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}
QUORLEND_AVX2 inline __m256i Load32(const uint8_t* from) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}
QUORLEND_AVX2 inline __m256i Load(const Shuffle32& table) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(table.index));
}
// 16 bytes from `low` in the low lane and 16 from `high` in the high lane.
QUORLEND_AVX2 inline __m256i LoadLanes(const uint8_t* low, const uint8_t* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(low)), Load16(high), 1);
}
QUORLEND_AVX2 inline void Store16(uint8_t* to, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
}
// 8 bytes at each of two addresses, unaligned.
QUORLEND_AVX2 inline __m128i Load8s(const uint8_t* low, const uint8_t* high) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(low)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(high)));
}
QUORLEND_AVX2 inline void Store8s(uint8_t* low, uint8_t* high, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(low), v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(high), _mm_unpackhi_epi64(v, v));
}

struct Component {
    __m256i inner; // row pairs [1 | 2]
    __m256i outer; // row pairs [0 | 3]
};

// The uniform constants, made once per picture and hidden from the
// optimiser, which would otherwise rebuild them inside the block loop or
// turn the multiply into shifts and additions.
struct Constants {
    __m256i nibble;     // 0x0F
    __m256i low6;       // 0x3F
    __m256i signBit6;   // 0x20
    __m256i topBit;     // 0x80
    __m256i gather;     // 2^22 + 2^12 + 2^2
    __m256i fourthByte; // 0xFF000000
};

QUORLEND_AVX2 inline __m256i Opaque(__m256i v) {
    __asm__("" : "+x"(v));
    return v;
}

QUORLEND_AVX2 inline Constants MakeConstants() {
    Constants k;
    k.nibble = Opaque(_mm256_set1_epi8(0x0F));
    k.low6 = Opaque(_mm256_set1_epi8(0x3F));
    k.signBit6 = Opaque(_mm256_set1_epi8(0x20));
    k.topBit = Opaque(_mm256_set1_epi8(char(0x80)));
    k.gather = Opaque(_mm256_set1_epi32(0x00401004));
    k.fourthByte = Opaque(_mm256_set1_epi32(int32_t(0xFF000000u)));
    return k;
}

QUORLEND_AVX2 inline void UnpackResidual2(const Constants& k, const uint8_t* data, Component& v) {
    const __m256i x =
        _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(Load16(data)), Load(Residual2Lanes));
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(x, 4), k.nibble);
    const __m256i low = _mm256_and_si256(x, k.nibble);
    const __m256i upper = Load(UpperPairLanes), lower = Load(LowerPairLanes);
    const __m256i r01 =
        _mm256_unpacklo_epi8(_mm256_shuffle_epi8(upper, high), _mm256_shuffle_epi8(lower, high));
    const __m256i r23 =
        _mm256_unpacklo_epi8(_mm256_shuffle_epi8(upper, low), _mm256_shuffle_epi8(lower, low));
    v.outer = _mm256_unpacklo_epi16(r01, r23);
    v.inner = _mm256_unpackhi_epi16(r01, r23);
}

QUORLEND_AVX2 inline void UnpackResidual4(const Constants& k, const uint8_t* data, Component& v) {
    // Field bytes 8-15 and 0-7 in the low lane, 16-23 and 24-31 in the high:
    // the low halves of the lanes unpack to pairs 1 and 2, the high halves
    // to pairs 0 and 3.
    const __m256i x = _mm256_permute4x64_epi64(Load32(data), _MM_SHUFFLE(3, 2, 0, 1));
    const __m256i signed4 = Load(Signed4Lanes);
    const __m256i high =
        _mm256_shuffle_epi8(signed4, _mm256_and_si256(_mm256_srli_epi16(x, 4), k.nibble));
    const __m256i low = _mm256_shuffle_epi8(signed4, _mm256_and_si256(x, k.nibble));
    v.inner = _mm256_unpacklo_epi8(high, low);
    v.outer = _mm256_unpackhi_epi8(high, low);
}

// Eight Residual6 groups, spread one to a 32-bit word as (b0, b1, b2, 0).
QUORLEND_AVX2 inline __m256i Residual6Groups(const Constants& k, __m256i groups) {
    // Multiplying the top bit pairs (the fourth byte is 0) by
    // 2^22 + 2^12 + 2^2 lands b0's, b1's and b2's in bits 29-28, 27-26 and
    // 25-24 with nothing carried into them.
    const __m256i fourth = _mm256_mullo_epi32(_mm256_andnot_si256(k.low6, groups), k.gather);
    const __m256i fields =
        _mm256_blendv_epi8(_mm256_and_si256(groups, k.low6), fourth, k.fourthByte);
    // Six-bit two's complement to bytes.
    return _mm256_sub_epi8(_mm256_xor_si256(fields, k.signBit6), k.signBit6);
}

QUORLEND_AVX2 inline void UnpackResidual6(const Constants& k, const uint8_t* data, Component& v) {
    // Pair j is bytes 12j..12j+11; pair 3 is read from 32 so that the load
    // ends with the field.
    v.inner = Residual6Groups(
        k, _mm256_shuffle_epi8(LoadLanes(data + 12, data + 24), Load(Residual6Inner)));
    v.outer =
        Residual6Groups(k, _mm256_shuffle_epi8(LoadLanes(data, data + 32), Load(Residual6Outer)));
}

QUORLEND_AVX2 inline void UnpackResidual8(const uint8_t* data, Component& v) {
    v.inner = Load32(data + 16);
    v.outer = LoadLanes(data, data + 48);
}

QUORLEND_AVX2 inline __m256i AddShuffled(__m256i to, __m256i from, const Shuffle32& table) {
    return _mm256_add_epi8(to, _mm256_shuffle_epi8(from, Load(table)));
}

// The seed at the roots, then the five steps of the tree (the top half's in
// the low lanes, the bottom half's in the high lanes).
template <uint32_t C> QUORLEND_AVX2 inline void SumAlongTree(Component& v, __m256i seeds) {
    const auto& step = TreeSteps32.step;
    v.inner = AddShuffled(v.inner, seeds, SeedShuffles.inner[C]);
    v.inner = AddShuffled(v.inner, v.inner, step[0]);
    v.inner = AddShuffled(v.inner, v.inner, step[1]);
    v.outer = AddShuffled(v.outer, v.inner, step[2]);
    v.outer = AddShuffled(v.outer, v.outer, step[3]);
    v.inner = AddShuffled(v.inner, v.inner, step[4]);
}
static_assert(TopTreeSteps[0].to == 1 && TopTreeSteps[0].from == 1 && TopTreeSteps[1].to == 1 &&
                  TopTreeSteps[1].from == 1 && TopTreeSteps[2].to == 0 &&
                  TopTreeSteps[2].from == 1 && TopTreeSteps[3].to == 0 &&
                  TopTreeSteps[3].from == 0 && TopTreeSteps[4].to == 1 && TopTreeSteps[4].from == 1,
              "SumAlongTree applies the steps to the registers that hold their pairs");

template <uint32_t C>
QUORLEND_AVX2 inline const uint8_t* DecodeComponent(const Constants& k, uint8_t flag,
                                                    const uint8_t* data, __m256i seeds,
                                                    Component& v) {
    const ComponentCoding coding = CodingOfComponent(flag, C);
    switch (coding) {
    case ComponentCoding::Residual2:
        UnpackResidual2(k, data, v);
        break;
    case ComponentCoding::Residual4:
        UnpackResidual4(k, data, v);
        break;
    case ComponentCoding::Residual6:
        UnpackResidual6(k, data, v);
        break;
    case ComponentCoding::Residual8:
        UnpackResidual8(data, v);
        break;
    }
    SumAlongTree<C>(v, seeds);
    return data + ResidualBytes(coding);
}

QUORLEND_AVX2 inline __m256i Interleave(__m256i c0, __m256i c1, __m256i c2, uint32_t output) {
    const auto& t = InterleaveShuffles.ymm[output];
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_shuffle_epi8(c0, Load(t[0])), _mm256_shuffle_epi8(c1, Load(t[1]))),
        _mm256_shuffle_epi8(c2, Load(t[2])));
}

// The rows of two row pairs, one per lane: `low` and `low` + rowStride from
// the low lane, `high` and `high` + rowStride from the high lane.
template <bool Difference>
QUORLEND_AVX2 inline void WriteRowPairs(__m256i c0, __m256i c1, __m256i c2, uint8_t* low,
                                        uint8_t* high, uint32_t rowStride) {
    __m256i heads = Interleave(c0, c1, c2, 0);
    __m256i tails = Interleave(c0, c1, c2, 1);
    __m256i nexts = Interleave(c0, c1, c2, 2);
    if (Difference) {
        heads = _mm256_add_epi8(heads, LoadLanes(low, high));
        tails = _mm256_add_epi8(
            tails,
            _mm256_inserti128_si256(_mm256_castsi128_si256(Load8s(low + 16, low + rowStride + 16)),
                                    Load8s(high + 16, high + rowStride + 16), 1));
        nexts = _mm256_add_epi8(nexts, LoadLanes(low + rowStride, high + rowStride));
    }
    const __m128i lowTails = _mm256_castsi256_si128(tails);
    const __m128i highTails = _mm256_extracti128_si256(tails, 1);
    Store16(low, _mm256_castsi256_si128(heads));
    Store8s(low + 16, low + rowStride + 16, lowTails);
    Store16(low + rowStride, _mm256_castsi256_si128(nexts));
    Store16(high, _mm256_extracti128_si256(heads, 1));
    Store8s(high + 16, high + rowStride + 16, highTails);
    Store16(high + rowStride, _mm256_extracti128_si256(nexts, 1));
}

struct Avx2Kernel {
    Constants k;

    struct Block {
        Component component[3];
    };

    template <bool Difference>
    QUORLEND_AVX2 const uint8_t* Decode(uint8_t flag, const uint8_t* record, Block& block) const {
        // Seeds in bytes 0-2 of both lanes; the fourth byte read is the first
        // of component 0's field, which every record has.
        uint32_t seedBytes;
        std::memcpy(&seedBytes, record, 4);
        __m256i seeds = _mm256_set1_epi32(int32_t(seedBytes));
        if (Difference) // value - 128 is what gets added
            seeds = _mm256_xor_si256(seeds, k.topBit);
        const uint8_t* data = record + SmssmSeedBytes;
        data = DecodeComponent<0>(k, flag, data, seeds, block.component[0]);
        data = DecodeComponent<1>(k, flag, data, seeds, block.component[1]);
        return DecodeComponent<2>(k, flag, data, seeds, block.component[2]);
    }

    template <bool Difference>
    QUORLEND_AVX2 static void Write(const Block& block, uint8_t* at, uint32_t rowStride) {
        const Component* c = block.component;
        WriteRowPairs<Difference>(c[0].inner, c[1].inner, c[2].inner, at + 2 * rowStride,
                                  at + 4 * rowStride, rowStride);
        WriteRowPairs<Difference>(c[0].outer, c[1].outer, c[2].outer, at, at + 6 * rowStride,
                                  rowStride);
    }
    QUORLEND_AVX2 void Store(const Block& block, uint8_t* at, uint32_t rowStride) const {
        Write<false>(block, at, rowStride);
    }
    QUORLEND_AVX2 void Add(const Block& block, uint8_t* at, uint32_t rowStride) const {
        Write<true>(block, at, rowStride);
    }
    QUORLEND_AVX2 void ToCells(const Block& block, SmssmBlockValues& cells) const {
        for (uint32_t c = 0; c < 3; ++c) {
            uint8_t* cell = cells.component[c];
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(cell + 16), block.component[c].inner);
            Store16(cell, _mm256_castsi256_si128(block.component[c].outer));
            Store16(cell + 48, _mm256_extracti128_si256(block.component[c].outer, 1));
        }
    }
};

} // namespace

QUORLEND_SMSSM_REALIGN_STACK __attribute__((target("avx2"), flatten)) const uint8_t*
DecodeSmssmBlocksAvx2(const SmssmPictureHeader& header, const uint8_t* blockStream, uint8_t* pixels,
                      uint32_t pixelLength) {
    const Avx2Kernel kernel{MakeConstants()};
    if (header.differenceFlag != 0)
        return WalkSmssmBlocks<true>(kernel, header, blockStream, pixels, pixelLength);
    return WalkSmssmBlocks<false>(kernel, header, blockStream, pixels, pixelLength);
}

} // namespace quorlend
#endif
