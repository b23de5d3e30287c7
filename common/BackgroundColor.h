#pragma once
#include <atomic>
#include <cstdint>

namespace quorlend {

// blue | green << 8 | red << 16, top byte 0. Read and written whole, without
// the cache lock; starts as pure green.
constexpr uint32_t DefaultBackgroundColor = 0x0000FF00;
extern std::atomic<uint32_t> BackgroundColor;

} // namespace quorlend
