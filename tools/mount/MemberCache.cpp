#include "tools/mount/MemberCache.h"

#include <algorithm>

namespace quorlend::mount {

MemberBytes MemberCache::Find(const MemberKey& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = where_.find(key);
    if (found == where_.end())
        return nullptr;
    order_.splice(order_.begin(), order_, found->second);
    return found->second->second;
}

void MemberCache::Keep(const MemberKey& key, MemberBytes bytes) {
    if (!bytes || bytes->size > limit_)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (where_.count(key) != 0)
        return; // another reader made it first
    DropUntilLocked(bytes->size);
    kept_ += bytes->size;
    order_.emplace_front(key, std::move(bytes));
    where_.emplace(key, order_.begin());
}

void MemberCache::MakeRoom(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    DropUntilLocked(std::min(bytes, limit_));
}

void MemberCache::DropUntilLocked(uint64_t room) {
    while (!order_.empty() && kept_ > limit_ - room) {
        kept_ -= order_.back().second->size;
        where_.erase(order_.back().first);
        order_.pop_back();
    }
}

uint64_t MemberCache::bytesKept() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_;
}

} // namespace quorlend::mount
