#pragma once
// The members the mount has made, kept for the next reads up to a number of
// bytes: the least recently used go first. Readers hold their own reference,
// so a member dropped from the cache stays whole for a read under way; such
// a member still counts against the bound until its last reader lets go,
// and the cache keeps that much less.
#include "tools/kit/ExtractedMember.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace quorlend::mount {

// A member as the mount serves it: the file extraction would write.
struct MadeMember {
    tool::ExtractedMember file;
    const uint8_t* bytes = nullptr; // size bytes, held by file
    uint32_t size = 0;
};
using MemberBytes = std::shared_ptr<const MadeMember>;

// A member of one indexed archive: view is the index's own number, never
// given twice, so that the members of a replaced archive are never found.
struct MemberKey {
    uint64_t view;
    uint32_t entry;
    bool operator==(const MemberKey& other) const {
        return view == other.view && entry == other.entry;
    }
};

// What an open file keeps of its member between reads: the member itself
// only when the cache does not keep it, so that a file left open holds
// nothing the cache may want to drop. A dropped member is made again.
class HeldMember {
public:
    MemberBytes Get() const { return strong_ ? strong_ : weak_.lock(); }
    void Hold(const MemberBytes& bytes, bool kept) {
        weak_ = bytes;
        strong_ = kept ? nullptr : bytes;
    }

private:
    MemberBytes strong_;
    std::weak_ptr<const MadeMember> weak_;
};

class MemberCache {
public:
    explicit MemberCache(uint64_t limitBytes);
    MemberCache(const MemberCache&) = delete;
    MemberCache& operator=(const MemberCache&) = delete;

    // The made member as the cache hands it out: its size counts as held
    // until the last reference is gone, kept or not. Throws bad_alloc.
    MemberBytes Adopt(std::unique_ptr<MadeMember> made);

    // The member when it is kept, now the most recently used; else null.
    MemberBytes Find(const MemberKey& key);
    // Keeps bytes under key, dropping the least recently used until what is
    // held fits the limit; whether they are kept. A member larger than the
    // limit, less the room kept for freed large blocks, is not kept.
    bool Keep(const MemberKey& key, MemberBytes bytes);
    // Room for making one member, counted as held until it goes (once the
    // member is made and its work space freed), so that makings at once
    // leave room for each other.
    class Room {
    public:
        Room() = default;
        Room(Room&& other) noexcept : held_(std::move(other.held_)), bytes_(other.bytes_) {
            other.bytes_ = 0;
        }
        Room& operator=(Room&&) = delete;
        ~Room() { Release(); }
        void Release() {
            if (held_)
                *held_ -= bytes_;
            bytes_ = 0;
        }

    private:
        friend class MemberCache;
        std::shared_ptr<std::atomic<uint64_t>> held_;
        uint64_t bytes_ = 0;
    };
    // Drops the least recently used until bytes more fit beside what is
    // held, and holds them until the room goes: taken before a member is
    // made, for all the making takes at its fullest. largestBlock is the
    // largest single block among it: the memory layer may keep freed large
    // blocks for later ones, which the cache leaves room for too.
    [[nodiscard]] Room MakeRoom(uint64_t bytes, uint64_t largestBlock);
    // Counts bytes held for makings at all times (work space kept from one
    // making for the next) against the bound from now on.
    void HoldAlways(uint64_t bytes);
    // Gives the allocator's free pages back to the system when more of them
    // are in memory than the cache may still have of its bound, besides
    // reusable bytes that the making about to start may take again.
    void GiveBackFreeMemory(uint64_t reusable);

    uint64_t bytesKept() const;
    // The bytes of every adopted member still referenced: kept, or dropped
    // but in a reader's hands.
    uint64_t bytesHeld() const { return held_->load(); }
    uint64_t limit() const { return limit_; }
    // What the cache keeps free of its bound: the bytes held always, and
    // room for the freed large blocks the memory layer may keep.
    uint64_t bytesReserved() const;

private:
    struct KeyHash {
        size_t operator()(const MemberKey& key) const {
            return std::hash<uint64_t>()(key.view * 0x9E3779B97F4A7C15ull ^ key.entry);
        }
    };
    using Order = std::list<std::pair<MemberKey, MemberBytes>>; // most recent first
    void DropUntilLocked(uint64_t room);
    // What is kept free of the bound: the bytes held always and the room for
    // freed large blocks, at most the limit.
    uint64_t ReservedLocked() const { return std::min(limit_, heldAlways_ + largeBlocks_); }

    const uint64_t limit_;
    // Shared with the members' deleters, which may outlive the cache.
    const std::shared_ptr<std::atomic<uint64_t>> held_;
    mutable std::mutex mutex_;
    Order order_;
    std::unordered_map<MemberKey, Order::iterator, KeyHash> where_;
    uint64_t kept_ = 0;
    uint64_t heldAlways_ = 0;
    uint64_t largeBlocks_ = 0; // only grows: a block once seen may come again
    std::mutex trimMutex_;
    uint64_t leastOutside_ = UINT64_MAX; // resident bytes beside the heap's blocks in use
};

} // namespace quorlend::mount
