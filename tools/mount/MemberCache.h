#pragma once
// The members the mount has made, kept for the next reads up to a number of
// bytes: the least recently used go first. Readers hold their own reference,
// so a member dropped from the cache stays whole for a read under way.
#include "tools/kit/ExtractedMember.h"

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

class MemberCache {
public:
    explicit MemberCache(uint64_t limitBytes) : limit_(limitBytes) {}
    MemberCache(const MemberCache&) = delete;
    MemberCache& operator=(const MemberCache&) = delete;

    // The member when it is kept, now the most recently used; else null.
    MemberBytes Find(const MemberKey& key);
    // Keeps bytes under key, dropping the least recently used until all fit.
    // A member larger than the limit is not kept.
    void Keep(const MemberKey& key, MemberBytes bytes);
    // Drops the least recently used until bytes more fit: made before a
    // member is, so that the member being made counts against the limit.
    void MakeRoom(uint64_t bytes);

    uint64_t bytesKept() const;
    uint64_t limit() const { return limit_; }

private:
    struct KeyHash {
        size_t operator()(const MemberKey& key) const {
            return std::hash<uint64_t>()(key.view * 0x9E3779B97F4A7C15ull ^ key.entry);
        }
    };
    using Order = std::list<std::pair<MemberKey, MemberBytes>>; // most recent first
    void DropUntilLocked(uint64_t room);

    const uint64_t limit_;
    mutable std::mutex mutex_;
    Order order_;
    std::unordered_map<MemberKey, Order::iterator, KeyHash> where_;
    uint64_t kept_ = 0;
};

} // namespace quorlend::mount
