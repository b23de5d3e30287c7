// The 128-bit decoder path's kernel, compiled twice: by SmssmBlocksSsse3.cpp
// and by SmssmBlocksSse41.cpp, each of which defines, before including it,
//   QUORLEND_XMM_TARGET  the target attribute of every function here
//   QUORLEND_XMM_SSE41   1 to use SSE4.1's 32-bit multiply, 0 for SSSE3 alone
// Everything is in an unnamed namespace, so the two copies stay apart.
//
// A component is four row pairs (see SmssmVectorTables.h); the residual
// fields unpack straight into them, the tree is ten shuffles and additions,
// and three shuffles and two ORs per 16 output bytes interleave the
// components into pixels.
#if !defined(QUORLEND_XMM_TARGET) || !defined(QUORLEND_XMM_SSE41)
#error "define QUORLEND_XMM_TARGET and QUORLEND_XMM_SSE41 before including SmssmBlocksXmm.h"
#endif

#include "smssm/SmssmBlockWalk.h"
#include "smssm/SmssmVectorTables.h"

#include <immintrin.h>

#include <cstring>

namespace quorlend {
namespace {

namespace xmm {

using namespace smssm_vector;

QUORLEND_XMM_TARGET inline __m128i Load(const uint8_t* from) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}
QUORLEND_XMM_TARGET inline __m128i Load(const Shuffle16& table) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(table.index));
}
QUORLEND_XMM_TARGET inline void Store(uint8_t* to, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
}
// 8 bytes at each of two addresses, unaligned.
QUORLEND_XMM_TARGET inline __m128i Load8s(const uint8_t* low, const uint8_t* high) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(low)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(high)));
}
QUORLEND_XMM_TARGET inline void Store8s(uint8_t* low, uint8_t* high, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(low), v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(high), _mm_unpackhi_epi64(v, v));
}

// The uniform constants, made once per picture and hidden from the
// optimiser, which would otherwise rebuild them inside the block loop or
// turn the multiply into shifts and additions.
struct Constants {
    __m128i nibble;   // 0x0F
    __m128i low6;     // 0x3F
    __m128i signBit6; // 0x20
    __m128i topBit;   // 0x80
#if QUORLEND_XMM_SSE41
    __m128i gather;     // 2^22 + 2^12 + 2^2
    __m128i fourthByte; // 0xFF000000
#else
    __m128i pairBits; // 0x03
    __m128i weights;  // bytes 16, 4, 1, 0
    __m128i ones;     // 16-bit 1s
#endif
};

QUORLEND_XMM_TARGET inline __m128i Opaque(__m128i v) {
    __asm__("" : "+x"(v));
    return v;
}

QUORLEND_XMM_TARGET inline Constants MakeConstants() {
    Constants k;
    k.nibble = Opaque(_mm_set1_epi8(0x0F));
    k.low6 = Opaque(_mm_set1_epi8(0x3F));
    k.signBit6 = Opaque(_mm_set1_epi8(0x20));
    k.topBit = Opaque(_mm_set1_epi8(char(0x80)));
#if QUORLEND_XMM_SSE41
    k.gather = Opaque(_mm_set1_epi32(0x00401004));
    k.fourthByte = Opaque(_mm_set1_epi32(int32_t(0xFF000000u)));
#else
    k.pairBits = Opaque(_mm_set1_epi8(3));
    k.weights = Opaque(_mm_set1_epi32(0x00010410));
    k.ones = Opaque(_mm_set1_epi16(1));
#endif
    return k;
}

QUORLEND_XMM_TARGET inline void UnpackResidual2(const Constants& k, const uint8_t* data,
                                                __m128i pair[4]) {
    // Each nibble holds two residuals; look both up by the nibble.
    const __m128i x = Load(data);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(x, 4), k.nibble);
    const __m128i low = _mm_and_si128(x, k.nibble);
    const __m128i upper = Load(UpperPair), lower = Load(LowerPair);
    const __m128i r0 = _mm_shuffle_epi8(upper, high); // residual 4j of byte j
    const __m128i r1 = _mm_shuffle_epi8(lower, high);
    const __m128i r2 = _mm_shuffle_epi8(upper, low);
    const __m128i r3 = _mm_shuffle_epi8(lower, low);
    const __m128i r01a = _mm_unpacklo_epi8(r0, r1), r23a = _mm_unpacklo_epi8(r2, r3);
    const __m128i r01b = _mm_unpackhi_epi8(r0, r1), r23b = _mm_unpackhi_epi8(r2, r3);
    pair[0] = _mm_unpacklo_epi16(r01a, r23a);
    pair[1] = _mm_unpackhi_epi16(r01a, r23a);
    pair[2] = _mm_unpacklo_epi16(r01b, r23b);
    pair[3] = _mm_unpackhi_epi16(r01b, r23b);
}

QUORLEND_XMM_TARGET inline void UnpackResidual4(const Constants& k, const uint8_t* data,
                                                __m128i pair[4]) {
    const __m128i signed4 = Load(Signed4);
    for (uint32_t half = 0; half < 2; ++half) {
        const __m128i x = Load(data + 16 * half);
        const __m128i high =
            _mm_shuffle_epi8(signed4, _mm_and_si128(_mm_srli_epi16(x, 4), k.nibble));
        const __m128i low = _mm_shuffle_epi8(signed4, _mm_and_si128(x, k.nibble));
        pair[2 * half] = _mm_unpacklo_epi8(high, low);
        pair[2 * half + 1] = _mm_unpackhi_epi8(high, low);
    }
}

// Four Residual6 groups, spread one to a 32-bit word as (b0, b1, b2, 0),
// into their four residuals each.
QUORLEND_XMM_TARGET inline __m128i Residual6Groups(const Constants& k, __m128i groups) {
#if QUORLEND_XMM_SSE41
    // Multiplying the top bit pairs (the fourth byte is 0) by
    // 2^22 + 2^12 + 2^2 lands b0's, b1's and b2's in bits 29-28, 27-26 and
    // 25-24 with nothing carried into them.
    const __m128i fourth = _mm_mullo_epi32(_mm_andnot_si128(k.low6, groups), k.gather);
    const __m128i fields =
        _mm_or_si128(_mm_and_si128(groups, k.low6), _mm_and_si128(fourth, k.fourthByte));
#else
    // The top bit pairs as bytes t0, t1, t2, 0, weighted 16, 4, 1 and summed.
    const __m128i tops = _mm_and_si128(_mm_srli_epi16(groups, 6), k.pairBits);
    const __m128i weighted = _mm_maddubs_epi16(tops, k.weights);
    const __m128i fourth = _mm_slli_epi32(_mm_madd_epi16(weighted, k.ones), 24);
    const __m128i fields = _mm_or_si128(_mm_and_si128(groups, k.low6), fourth);
#endif
    // Six-bit two's complement to bytes.
    return _mm_sub_epi8(_mm_xor_si128(fields, k.signBit6), k.signBit6);
}

QUORLEND_XMM_TARGET inline void UnpackResidual6(const Constants& k, const uint8_t* data,
                                                __m128i pair[4]) {
    // Pair j is groups 4j..4j+3, bytes 12j..12j+11; the last load starts at
    // 32 so that it ends with the field.
    const __m128i spread = Load(Residual6Spread(0));
    pair[0] = Residual6Groups(k, _mm_shuffle_epi8(Load(data), spread));
    pair[1] = Residual6Groups(k, _mm_shuffle_epi8(Load(data + 12), spread));
    pair[2] = Residual6Groups(k, _mm_shuffle_epi8(Load(data + 24), spread));
    pair[3] = Residual6Groups(k, _mm_shuffle_epi8(Load(data + 32), Load(Residual6Spread(4))));
}

QUORLEND_XMM_TARGET inline void UnpackResidual8(const uint8_t* data, __m128i pair[4]) {
    for (uint32_t j = 0; j < 4; ++j)
        pair[j] = Load(data + 16 * j);
}

QUORLEND_XMM_TARGET inline __m128i AddShuffled(__m128i to, __m128i from, const Shuffle16& table) {
    return _mm_add_epi8(to, _mm_shuffle_epi8(from, Load(table)));
}

// Residuals to cell values: the seed at the four roots, then each cell plus
// its predecessor, ring by ring outward.
template <uint32_t Component>
QUORLEND_XMM_TARGET inline void SumAlongTree(__m128i pair[4], __m128i seeds) {
    pair[1] = AddShuffled(pair[1], seeds, SeedShuffles.pair1[Component]);
    pair[2] = AddShuffled(pair[2], seeds, SeedShuffles.pair2[Component]);
    for (uint32_t s = 0; s < TreeStepCount; ++s) {
        const TreeStep top = TopTreeSteps[s], bottom = Mirrored(top);
        pair[top.to] = AddShuffled(pair[top.to], pair[top.from], TreeSteps16.top[s]);
        pair[bottom.to] = AddShuffled(pair[bottom.to], pair[bottom.from], TreeSteps16.bottom[s]);
    }
}

template <uint32_t Component>
QUORLEND_XMM_TARGET inline const uint8_t* DecodeComponent(const Constants& k, uint8_t flag,
                                                          const uint8_t* data, __m128i seeds,
                                                          __m128i pair[4]) {
    const ComponentCoding coding = CodingOfComponent(flag, Component);
    switch (coding) {
    case ComponentCoding::Residual2:
        UnpackResidual2(k, data, pair);
        break;
    case ComponentCoding::Residual4:
        UnpackResidual4(k, data, pair);
        break;
    case ComponentCoding::Residual6:
        UnpackResidual6(k, data, pair);
        break;
    case ComponentCoding::Residual8:
        UnpackResidual8(data, pair);
        break;
    }
    SumAlongTree<Component>(pair, seeds);
    return data + ResidualBytes(coding);
}

QUORLEND_XMM_TARGET inline __m128i Interleave(const __m128i (&components)[3], uint32_t output) {
    const auto& t = InterleaveShuffles.xmm[output];
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(components[0], Load(t[0])),
                                     _mm_shuffle_epi8(components[1], Load(t[1]))),
                        _mm_shuffle_epi8(components[2], Load(t[2])));
}

struct Kernel {
    Constants k;

    struct Block {
        __m128i pair[3][4]; // component, row pair
    };

    template <bool Difference>
    QUORLEND_XMM_TARGET const uint8_t* Decode(uint8_t flag, const uint8_t* record,
                                              Block& block) const {
        // Seeds in bytes 0-2; the fourth byte read is the first of
        // component 0's field, which every record has.
        uint32_t seedBytes;
        std::memcpy(&seedBytes, record, 4);
        __m128i seeds = _mm_cvtsi32_si128(int32_t(seedBytes));
        if (Difference) // value - 128 is what gets added
            seeds = _mm_xor_si128(seeds, k.topBit);
        const uint8_t* data = record + SmssmSeedBytes;
        data = DecodeComponent<0>(k, flag, data, seeds, block.pair[0]);
        data = DecodeComponent<1>(k, flag, data, seeds, block.pair[1]);
        return DecodeComponent<2>(k, flag, data, seeds, block.pair[2]);
    }

    template <bool Difference>
    QUORLEND_XMM_TARGET static void Write(const Block& block, uint8_t* at, uint32_t rowStride) {
        for (uint32_t j = 0; j < 4; ++j) {
            uint8_t* first = at + 2 * j * rowStride;
            uint8_t* second = first + rowStride;
            const __m128i components[3] = {block.pair[0][j], block.pair[1][j], block.pair[2][j]};
            __m128i head = Interleave(components, 0);
            __m128i tails = Interleave(components, 1);
            __m128i next = Interleave(components, 2);
            if (Difference) {
                head = _mm_add_epi8(head, Load(first));
                tails = _mm_add_epi8(tails, Load8s(first + 16, second + 16));
                next = _mm_add_epi8(next, Load(second));
            }
            xmm::Store(first, head);
            Store8s(first + 16, second + 16, tails);
            xmm::Store(second, next);
        }
    }
    QUORLEND_XMM_TARGET void Store(const Block& block, uint8_t* at, uint32_t rowStride) const {
        Write<false>(block, at, rowStride);
    }
    QUORLEND_XMM_TARGET void Add(const Block& block, uint8_t* at, uint32_t rowStride) const {
        Write<true>(block, at, rowStride);
    }
    QUORLEND_XMM_TARGET void ToCells(const Block& block, SmssmBlockValues& cells) const {
        for (uint32_t c = 0; c < 3; ++c)
            for (uint32_t j = 0; j < 4; ++j)
                xmm::Store(cells.component[c] + 16 * j, block.pair[c][j]);
    }
};

// The whole picture on this path.
QUORLEND_XMM_TARGET inline const uint8_t* DecodePicture(const SmssmPictureHeader& header,
                                                        const uint8_t* blockStream, uint8_t* pixels,
                                                        uint32_t pixelLength) {
    const Kernel kernel{MakeConstants()};
    if (header.differenceFlag != 0)
        return WalkSmssmBlocks<true>(kernel, header, blockStream, pixels, pixelLength);
    return WalkSmssmBlocks<false>(kernel, header, blockStream, pixels, pixelLength);
}

} // namespace xmm

} // namespace
} // namespace quorlend
