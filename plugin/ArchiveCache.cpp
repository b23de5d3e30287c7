#include "plugin/ArchiveCache.h"

#include "common/Check.h"

#include <cstring>

namespace quorlend {
namespace {

ArchiveCache archiveCache;

// The lock is never entered twice by one thread: no operation calls another
// while it holds it. Checked builds keep a per-thread note of it; the shipped
// module keeps none, since a thread_local there would take per-thread memory
// from the runtime, outside the module's allocators, and the module turns
// thread notifications off.
#if defined(QUORLEND_ASSERTS)
thread_local bool holdingCacheLock = false;
void NoteCacheLockHeld(bool held) {
    holdingCacheLock = held;
}
#else
void NoteCacheLockHeld(bool) {}
#endif

void InstallIndex(const PathChar* path, const IndexedFile& file, ArchiveIndex& index) {
    archiveCache.index.TakeFrom(index);
    CopyCachedPath(archiveCache.cachedPath, path);
    archiveCache.cachedFile = file;
    archiveCache.loaded = true;
}

// One query of the file at path, no read: the cached index serves a call only
// while the same file stands at the same path.
bool CacheDescribes(const PathChar* path) {
    return archiveCache.loaded && SamePath(archiveCache.cachedPath, path) &&
           archiveCache.cachedFile.StillAt(path);
}

} // namespace

void InitArchiveCache() {
    archiveCache.cachedPath[0] = '\0';
    archiveCache.cachedFile.Forget();
    archiveCache.loaded = false;
    platform::InitLock(archiveCache.lock);
}

void ReleaseArchiveCache() {
    archiveCache.index.Release();
    archiveCache.cachedPath[0] = '\0';
    archiveCache.loaded = false;
    platform::DeleteLock(archiveCache.lock);
}

Result LoadArchiveIndex(const PathChar* path) {
    QUORLEND_CHECK(holdingCacheLock && PathFitsCache(path));
    // Taken before the file is read, so that a change during the load shows
    // at the next call.
    IndexedFile file;
    if (!file.Take(path))
        return ResultReadError;
    ArchiveIndex index;
    Result result = BuildArchiveIndex(path, index);
    if (result == ResultOk)
        InstallIndex(path, file, index);
    return result;
}

CacheSession::CacheSession() {
    QUORLEND_CHECK(!holdingCacheLock);
    platform::EnterLock(archiveCache.lock);
    NoteCacheLockHeld(true);
    held_ = true;
}

void CacheSession::Leave() {
    if (!held_)
        return;
    held_ = false;
    NoteCacheLockHeld(false);
    platform::LeaveLock(archiveCache.lock);
}

Result CacheSession::Use(const PathChar* path) {
    QUORLEND_CHECK(held_);
    if (!PathFitsCache(path)) {
        Result result = BuildArchiveIndex(path, uncached_);
        if (result != ResultOk)
            return result;
        index_ = &uncached_;
        return ResultOk;
    }
    if (!CacheDescribes(path)) {
        Result result = LoadArchiveIndex(path);
        if (result != ResultOk)
            return result;
    }
    index_ = &archiveCache.index;
    return ResultOk;
}

CacheSnapshot SnapshotArchiveCache() {
    CacheSession session;
    CacheSnapshot snapshot;
    std::memcpy(snapshot.path, archiveCache.cachedPath, sizeof snapshot.path);
    snapshot.entryCount = archiveCache.index.count();
    return snapshot;
}

} // namespace quorlend
