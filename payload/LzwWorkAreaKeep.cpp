#include "payload/LzwWorkAreaKeep.h"

#include "common/ScratchMemory.h"
#include "payload/LzwFormat.h"

#include <atomic>

namespace quorlend {
namespace {

std::atomic<bool> keeping{false};
std::atomic<uint8_t*> kept[2]{}; // by LzwWorkAreaKind; null when empty

std::atomic<uint8_t*>& PlaceOf(LzwWorkAreaKind kind) {
    return kept[uint32_t(kind)];
}

} // namespace

void KeepLzwWorkAreas() {
    keeping.store(true);
}

void ReleaseKeptLzwWorkAreas() {
    keeping.store(false);
    for (std::atomic<uint8_t*>& place : kept)
        platform::FreeFixed(place.exchange(nullptr));
}

bool LzwWorkAreaBlock::Acquire() {
    Release();
    data_ = PlaceOf(kind_).exchange(nullptr);
    if (!data_)
        data_ = static_cast<uint8_t*>(platform::AllocFixed(LzwWorkAreaSize, false));
    return data_ != nullptr;
}

void LzwWorkAreaBlock::Release() {
    if (!data_)
        return;
    uint8_t* area = data_;
    data_ = nullptr;
    std::atomic<uint8_t*>& place = PlaceOf(kind_);
    uint8_t* empty = nullptr;
    if (keeping.load() && place.compare_exchange_strong(empty, area)) {
        // A detach that ran between the two steps has emptied the place
        // already, or finds this area there; whichever takes it frees it.
        if (!keeping.load())
            platform::FreeFixed(place.exchange(nullptr));
        return;
    }
    platform::FreeFixed(area);
}

} // namespace quorlend
