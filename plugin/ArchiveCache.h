#pragma once
// The process-wide index of the archive asked about most recently, and the
// session through which every listing, lookup and extraction uses it.
#include "common/ArchivePath.h"
#include "common/FileInfo.h"
#include "common/IndexedFile.h"
#include "common/Result.h"
#include "formats/ArchiveIndex.h"
#include "platform/Platform.h"

#include <cstdint>

namespace quorlend {

struct ArchiveCache {
    PathChar cachedPath[CachedPathCapacity]; // "" when nothing is indexed
    IndexedFile cachedFile;                  // the file at cachedPath when it was indexed
    ArchiveIndex index;
    bool loaded; // whether the three fields above describe an archive
    platform::LockStorage lock;
};

// Module attach and detach.
void InitArchiveCache();
void ReleaseArchiveCache();

// Takes the file's identity, then BuildArchiveIndex; the new table and the
// identity replace the cached ones. ResultUnknownFormat when no probe
// recognises the file. On failure the cache keeps the previous archive. Lock
// held, path fits the cache.
Result LoadArchiveIndex(const PathChar* path);

// Holds the cache lock from construction to Leave() (or destruction), and
// makes sure that entries() describe the archive at path.
class CacheSession {
public:
    CacheSession();
    // For an archive call on path: when another thread holds the lock, the
    // probe chain runs on path while this one waits for it, and a file it
    // finds of no kind ends the call at Use.
    explicit CacheSession(const PathChar* path);
    CacheSession(const CacheSession&) = delete;
    CacheSession& operator=(const CacheSession&) = delete;
    ~CacheSession() { Leave(); }

    // The cache check: on a different path, or when the file at the cached
    // path is no longer the one indexed (another identity, or none), loads
    // the archive's index afresh and installs it; a failed load leaves the
    // previous archive cached. A path too long to cache is indexed for this
    // session alone. ResultUnknownFormat for a file that no probe recognises;
    // a cached archive that is still the file indexed is served without one.
    Result Use(const PathChar* path);
    const ArchiveIndex& index() const { return *index_; }
    // For the member's production, which renews what the index keeps.
    ArchiveIndex& index() { return *index_; }
    const ArchiveEntry* entries() const { return index_->entries(); }
    uint32_t entryCount() const { return index_->count(); }
    void Leave();

private:
    bool held_ = false;
    bool declinedWhileWaiting_ = false;
    ArchiveIndex uncached_;
    ArchiveIndex* index_ = &uncached_;
};

// For tests and the tool: what the cache holds now (taken under the lock).
struct CacheSnapshot {
    PathChar path[CachedPathCapacity];
    uint32_t entryCount;
};
CacheSnapshot SnapshotArchiveCache();

} // namespace quorlend
