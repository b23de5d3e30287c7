#pragma once
#include "formats/ArchiveKinds.h"

#include <cstdint>

namespace quorlend {

// The interface version and the description, then a file-name mask and a
// title per kind.
constexpr uint32_t PluginInfoCount = 2 + 2 * ArchiveKindCount;
// The zero-terminated information strings by index, or null past the end.
const char* PluginInfoString(uint32_t infoNumber);

} // namespace quorlend
