#pragma once
// The module's scratch memory: fixed blocks for everything it uses
// internally, and an owner that releases its block on every way out.
#include "platform/Platform.h"

#include <cstdint>

namespace quorlend {

class ScratchBlock {
public:
    ScratchBlock() = default;
    ScratchBlock(const ScratchBlock&) = delete;
    ScratchBlock& operator=(const ScratchBlock&) = delete;
    ~ScratchBlock() { Release(); }

    // Replaces any block held; false (and nothing held) when out of memory.
    bool Allocate(uint32_t size, bool zeroInit = false) {
        Release();
        data_ = static_cast<uint8_t*>(platform::AllocFixed(size, zeroInit));
        size_ = data_ ? size : 0;
        return data_ != nullptr;
    }
    void Release() {
        platform::FreeFixed(data_);
        data_ = nullptr;
        size_ = 0;
    }
    uint8_t* data() const { return data_; }
    uint32_t size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
};

} // namespace quorlend
