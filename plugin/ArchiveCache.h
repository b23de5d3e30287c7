#pragma once
// The process-wide index of the archive asked about most recently, and the
// session through which every listing, lookup and extraction uses it.
#include "common/ArchivePath.h"
#include "common/FileInfo.h"
#include "common/Result.h"
#include "platform/Platform.h"

#include <cstdint>

namespace quorlend {

struct ArchiveCache {
    PathChar cachedPath[CachedPathCapacity]; // "" when nothing is indexed
    platform::FileIdentity cachedIdentity;   // the file at cachedPath when it was indexed
    ArchiveEntry* entries;                   // fixed block, zero-filled, or null
    uint32_t entryCount;
    bool loaded; // whether the four fields above describe an archive
    platform::LockStorage lock;
};

// Module attach and detach.
void InitArchiveCache();
void ReleaseArchiveCache();

// Index table that a load builds; owns its fixed block until installed.
class IndexTable {
public:
    IndexTable() = default;
    IndexTable(const IndexTable&) = delete;
    IndexTable& operator=(const IndexTable&) = delete;
    ~IndexTable() { Release(); }
    void Release();
    ArchiveEntry* entries = nullptr;
    uint32_t count = 0;
};

// Probes path, allocates a table for its members and lets the kind fill it.
// Must be called with the cache lock held; touches nothing of the cache.
Result BuildArchiveIndex(const PathChar* path, IndexTable& table);

// Takes the file's identity, then BuildArchiveIndex; the new table and the
// identity replace the cached ones. On failure the cache keeps the previous
// archive. Lock held, path fits the cache.
Result LoadArchiveIndex(const PathChar* path);

// Holds the cache lock from construction to Leave() (or destruction), and
// makes sure that entries() describe the archive at path.
class CacheSession {
public:
    CacheSession();
    CacheSession(const CacheSession&) = delete;
    CacheSession& operator=(const CacheSession&) = delete;
    ~CacheSession() { Leave(); }

    // The cache check: on a different path, or when the file at the cached
    // path is no longer the one indexed (another identity, or none), loads
    // the archive's index afresh and installs it; a failed load leaves the
    // previous archive cached. A path too long to cache is indexed for this
    // session alone.
    Result Use(const PathChar* path);
    const ArchiveEntry* entries() const { return entries_; }
    uint32_t entryCount() const { return entryCount_; }
    void Leave();

private:
    bool held_ = false;
    IndexTable uncached_;
    const ArchiveEntry* entries_ = nullptr;
    uint32_t entryCount_ = 0;
};

// For tests and the tool: what the cache holds now (taken under the lock).
struct CacheSnapshot {
    PathChar path[CachedPathCapacity];
    uint32_t entryCount;
};
CacheSnapshot SnapshotArchiveCache();

} // namespace quorlend
