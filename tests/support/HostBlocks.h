#pragma once
// What a host does with the blocks the module hands over.
#include "platform/Platform.h"

#include <cstdint>
#include <vector>

namespace quorlend::testing {

// Locks the block, copies its bytes, unlocks and frees it.
std::vector<uint8_t> TakeBlock(platform::MemoryHandle block);

} // namespace quorlend::testing
