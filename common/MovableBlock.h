#pragma once
// Owner of one movable block, the kind handed to the host. The block is freed
// on every way out unless TakeHandle handed it over.
#include "platform/Platform.h"

#include <cstdint>

namespace quorlend {

class MovableBlock {
public:
    MovableBlock() = default;
    MovableBlock(const MovableBlock&) = delete;
    MovableBlock& operator=(const MovableBlock&) = delete;
    ~MovableBlock() { Free(); }

    // Replaces any block held. False when the allocation fails.
    bool Allocate(uint32_t size, bool zeroInit) {
        Free();
        handle_ = platform::AllocMovable(size, zeroInit);
        size_ = handle_ ? size : 0;
        return handle_ != nullptr;
    }
    // Locks once more; null when the platform refuses (a 0-byte block).
    uint8_t* Lock() {
        bytes_ = handle_ ? static_cast<uint8_t*>(platform::LockMovable(handle_)) : nullptr;
        return bytes_;
    }
    // The bytes the last Lock gave, while the block stays locked; else null.
    uint8_t* bytes() const { return bytes_; }
    // Brings the lock count to 0 whatever the producer left, as the host
    // expects to receive its blocks.
    void UnlockFully() {
        if (!handle_)
            return;
        for (uint32_t count = platform::MovableLockCount(handle_); count > 0; --count)
            platform::UnlockMovable(handle_);
        bytes_ = nullptr;
    }
    // Adopts a block made elsewhere (a decoder's output).
    void Adopt(platform::MemoryHandle handle) {
        Free();
        handle_ = handle;
        size_ = handle ? platform::MovableSize(handle) : 0;
        bytes_ = nullptr;
    }
    platform::MemoryHandle TakeHandle() {
        platform::MemoryHandle handle = handle_;
        handle_ = nullptr;
        size_ = 0;
        bytes_ = nullptr;
        return handle;
    }
    void Free() {
        if (handle_) {
            UnlockFully();
            platform::FreeMovable(handle_);
        }
        handle_ = nullptr;
        size_ = 0;
        bytes_ = nullptr;
    }
    uint32_t size() const { return size_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    platform::MemoryHandle handle_ = nullptr;
    uint32_t size_ = 0;
    uint8_t* bytes_ = nullptr;
};

} // namespace quorlend
