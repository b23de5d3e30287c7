#include "tools/mount/MemberCache.h"

#include <algorithm>

namespace quorlend::mount {

MemberCache::MemberCache(uint64_t limitBytes)
    : limit_(limitBytes), held_(std::make_shared<std::atomic<uint64_t>>(0)) {}

MemberBytes MemberCache::Adopt(std::unique_ptr<MadeMember> made) {
    const uint64_t size = made->size;
    *held_ += size; // before the deleter can run, also on a failed adoption
    return MemberBytes(made.release(), [held = held_, size](const MadeMember* member) {
        *held -= size;
        delete member;
    });
}

MemberBytes MemberCache::Find(const MemberKey& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = where_.find(key);
    if (found == where_.end())
        return nullptr;
    order_.splice(order_.begin(), order_, found->second);
    return found->second->second;
}

bool MemberCache::Keep(const MemberKey& key, MemberBytes bytes) {
    if (!bytes || bytes->size > limit_)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (where_.count(key) != 0)
        return false;   // another reader made it first
    DropUntilLocked(0); // its bytes are held already
    kept_ += bytes->size;
    order_.emplace_front(key, std::move(bytes));
    where_.emplace(key, order_.begin());
    return true;
}

void MemberCache::MakeRoom(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    DropUntilLocked(std::min(bytes, limit_));
}

// Dropping a member a reader holds frees nothing yet: the loop goes on to
// the next, so what readers hold is made up for by what the cache keeps.
void MemberCache::DropUntilLocked(uint64_t room) {
    while (!order_.empty() && held_->load() > limit_ - room) {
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
