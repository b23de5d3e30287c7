/*
 * Turns a block handed over by the module into an ordinary vector and frees it, so the handle is
 * dead once TakeBlock returns.
 */
#include "tests/support/HostBlocks.h"

#include <cstring>

namespace quorlend::testing {

std::vector<uint8_t> TakeBlock(platform::MemoryHandle block) {
    std::vector<uint8_t> bytes(platform::MovableSize(block));
    if (!bytes.empty()) {
        auto* data = static_cast<const uint8_t*>(platform::LockMovable(block));
        if (data)
            std::memcpy(bytes.data(), data, bytes.size());
        platform::UnlockMovable(block);
    }
    platform::FreeMovable(block);
    return bytes;
}

} // namespace quorlend::testing
