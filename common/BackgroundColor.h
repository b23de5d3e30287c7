#pragma once
#include <atomic>
#include <cstdint>

namespace quorlend {

// blue | green << 8 | red << 16, top byte 0. Read and written whole, without
// the cache lock; starts as pure green.
constexpr uint32_t DefaultBackgroundColor = 0x0000FF00;
extern std::atomic<uint32_t> BackgroundColor;

// The components are 0..255 wherever a colour is made from them.
constexpr uint32_t MakeBackgroundColor(uint32_t blue, uint32_t green, uint32_t red) {
    return red << 16 | green << 8 | blue;
}
constexpr uint32_t BlueOf(uint32_t color) {
    return color & 0xFF;
}
constexpr uint32_t GreenOf(uint32_t color) {
    return (color >> 8) & 0xFF;
}
constexpr uint32_t RedOf(uint32_t color) {
    return color >> 16;
}

} // namespace quorlend
