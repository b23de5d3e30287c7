#pragma once
#include <cstdint>

namespace quorlend {

constexpr uint32_t PluginInfoCount = 10;
// The zero-terminated information strings by index, or null past the end.
const char* PluginInfoString(uint32_t infoNumber);

} // namespace quorlend
