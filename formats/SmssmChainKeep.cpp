/*
 * Looks after one reusable block holding a composed picture and the number of the entry it belongs
 * to. Having a block and holding a picture are separate states: Keep clears the held flag first
 * and sets it last, so an oversized picture or a failed allocation leaves nothing on offer, while
 * Release gives up the block as well.
 */
#include "formats/SmssmChainKeep.h"

#include "platform/Platform.h"

#include <cstring>

namespace quorlend {

void SmssmChainKeep::Release() {
    platform::FreeFixed(bytes_);
    bytes_ = nullptr;
    capacity_ = 0;
    length_ = 0;
    held_ = false;
}

void SmssmChainKeep::TakeFrom(SmssmChainKeep& other) {
    // Without this test Release would free the very block about to be taken over.
    if (&other == this)
        return;
    Release();
    bytes_ = other.bytes_;
    capacity_ = other.capacity_;
    length_ = other.length_;
    entryIndex_ = other.entryIndex_;
    held_ = other.held_;
    other.bytes_ = nullptr;
    other.capacity_ = 0;
    other.length_ = 0;
    other.held_ = false;
}

void SmssmChainKeep::Keep(uint32_t entryIndex, const uint8_t* bmpFile, uint32_t length) {
    held_ = false;
    if (length > MaxBytes)
        return;
    if (length > capacity_) {
        // The old block goes first, so that two are never held at once.
        Release();
        bytes_ = static_cast<uint8_t*>(platform::AllocFixed(length, false));
        if (!bytes_)
            return;
        capacity_ = length;
    }
    std::memcpy(bytes_, bmpFile, length);
    length_ = length;
    entryIndex_ = entryIndex;
    held_ = true;
}

} // namespace quorlend
