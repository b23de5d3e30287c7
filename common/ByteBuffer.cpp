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

bool ByteBuffer::Reserve(uint32_t extra) {
    if (extra <= capacity_ - size_)
        return true;
    constexpr uint32_t Largest = 0xFFFFFFFF;
    if (extra > Largest - size_)
        return false;
    const uint32_t needed = size_ + extra;
    // Doubling keeps appending linear; the first growth is a useful size.
    uint32_t grown = capacity_ < 4096 ? 4096 : capacity_;
    while (grown < needed)
        grown = grown > Largest / 2 ? Largest : grown * 2;
    auto* bigger = static_cast<uint8_t*>(platform::AllocFixed(grown, false));
    // Past a gibibyte the doubled size is more than a block can be (2 GiB),
    // and near the memory's end it may not be had: the size needed may.
    if (!bigger && grown > needed) {
        grown = needed;
        bigger = static_cast<uint8_t*>(platform::AllocFixed(grown, false));
    }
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
