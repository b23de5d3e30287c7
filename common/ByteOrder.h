#pragma once
#include <cstdint>
#include <cstring>

namespace quorlend {

// Integers are always assembled from bytes, never by casting a byte pointer.
inline uint16_t LoadLe16(const uint8_t* b) {
    return uint16_t(b[0] | b[1] << 8);
}
inline uint32_t LoadLe32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
inline uint32_t LoadBe32(const uint8_t* b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}
// Eight bytes, most significant first: one load and a byte swap where the
// compiler offers one.
inline uint64_t LoadBe64(const uint8_t* b) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t v;
    std::memcpy(&v, b, 8);
    return __builtin_bswap64(v);
#else
    return uint64_t(LoadBe32(b)) << 32 | LoadBe32(b + 4);
#endif
}
inline void StoreLe16(uint8_t* b, uint16_t v) {
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
}
inline void StoreLe32(uint8_t* b, uint32_t v) {
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v >> 16);
    b[3] = uint8_t(v >> 24);
}

} // namespace quorlend
