/*
 * Collects appended bytes in one block: Append calls Reserve, which takes a size from
 * GrownCapacity and moves the bytes over when room runs out. size_ never exceeds capacity_, so the
 * subtraction in Reserve cannot wrap. A failed growth leaves the old block and its bytes as they
 * were, while a successful one makes earlier data() pointers stale.
 */
#include "common/ByteBuffer.h"

#include "platform/Platform.h"

#include <cstring>

namespace quorlend {

ByteBuffer::~ByteBuffer() {
    Release();
}

void ByteBuffer::Release() {
    platform::FreeFixed(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
}

uint32_t ByteBuffer::GrownCapacity(uint32_t capacity, uint32_t needed) {
    if (needed > platform::LargestBlock)
        return 0;
    // Doubling keeps appending linear; the first growth is a useful size;
    // past a gibibyte the double would be more than a block can be.
    uint32_t grown = capacity < 4096 ? 4096 : capacity;
    // With capacity 4096 and 10,000 needed, grown goes to 8192, then 16,384.
    while (grown < needed)
        grown = grown > platform::LargestBlock / 2 ? platform::LargestBlock : grown * 2;
    return grown;
}

bool ByteBuffer::Reserve(uint32_t extra) {
    if (extra <= capacity_ - size_)
        return true;
    if (extra > 0xFFFFFFFF - size_)
        return false;
    const uint32_t grown = GrownCapacity(capacity_, size_ + extra);
    if (!grown)
        return false;
    auto* bigger = static_cast<uint8_t*>(platform::AllocFixed(grown, false));
    if (!bigger)
        return false;
    if (size_)
        std::memcpy(bigger, data_, size_);
    platform::FreeFixed(data_);
    data_ = bigger;
    capacity_ = grown;
    return true;
}

bool ByteBuffer::Append(const uint8_t* bytes, uint32_t count) {
    if (!Reserve(count))
        return false;
    if (count)
        std::memcpy(data_ + size_, bytes, count);
    size_ += count;
    return true;
}

} // namespace quorlend
