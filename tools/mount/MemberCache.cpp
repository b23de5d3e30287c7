#include "tools/mount/MemberCache.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace quorlend::mount {
namespace {

// A member dropped from the cache may be one of the freed large blocks the
// memory layer keeps; a block asked for a few bytes short of the size is one
// too, once the allocator's rounding is added.
constexpr uint64_t LargeBlockBytes = platform::LargeBlockSize - 64;

// The process's resident bytes that are not in the heap's blocks in use:
// the program, its stacks, and the heap's free pages still in memory.
bool ResidentOutsideBlocks(uint64_t& bytes) {
    char text[64];
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t length = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    unsigned long long pages = 0;
    if (length <= 0)
        return false;
    text[length] = '\0';
    if (std::sscanf(text, "%*u %llu", &pages) != 1)
        return false;
    const struct mallinfo2 heap = mallinfo2();
    const uint64_t resident = uint64_t(pages) * uint64_t(::sysconf(_SC_PAGESIZE));
    const uint64_t inUse = uint64_t(heap.uordblks) + heap.hblkhd;
    bytes = resident > inUse ? resident - inUse : 0;
    return true;
}

} // namespace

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
    if (!bytes)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (bytes->size > limit_ - ReservedLocked())
        return false;
    if (where_.count(key) != 0)
        return false;   // another reader made it first
    DropUntilLocked(0); // its bytes are held already
    kept_ += bytes->size;
    order_.emplace_front(key, std::move(bytes));
    where_.emplace(key, order_.begin());
    return true;
}

MemberCache::Room MemberCache::MakeRoom(uint64_t bytes, uint64_t largestBlock) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (largestBlock >= LargeBlockBytes)
        largeBlocks_ = std::max(largeBlocks_, platform::KeptLargeBlocks * largestBlock);
    DropUntilLocked(std::min(bytes, limit_));
    Room room;
    room.held_ = held_;
    room.bytes_ = bytes;
    *held_ += bytes;
    return room;
}

void MemberCache::HoldAlways(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    heldAlways_ += bytes;
}

void MemberCache::GiveBackFreeMemory(uint64_t reusable) {
    uint64_t used = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        used = held_->load() + ReservedLocked();
    }
    const uint64_t slack = (used < limit_ ? limit_ - used : 0) + reusable;
    // The allocator's free bytes include pages given back before, so they
    // say nothing of what is in memory; the process's resident bytes beside
    // the heap's blocks in use, above the least seen, do.
    uint64_t outside = 0;
    if (!ResidentOutsideBlocks(outside))
        return;
    std::lock_guard<std::mutex> lock(trimMutex_);
    leastOutside_ = std::min(leastOutside_, outside);
    if (outside - leastOutside_ <= slack)
        return;
    malloc_trim(0);
    if (ResidentOutsideBlocks(outside))
        leastOutside_ = std::min(leastOutside_, outside);
}

// Dropping a member a reader holds frees nothing yet: the loop goes on to
// the next, so what readers hold is made up for by what the cache keeps.
void MemberCache::DropUntilLocked(uint64_t room) {
    const uint64_t bound = limit_ - std::min(limit_ - room, ReservedLocked());
    while (!order_.empty() && held_->load() > bound - room) {
        kept_ -= order_.back().second->size;
        where_.erase(order_.back().first);
        order_.pop_back();
    }
}

uint64_t MemberCache::bytesReserved() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ReservedLocked();
}

uint64_t MemberCache::bytesKept() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_;
}

} // namespace quorlend::mount
