#include "plugin/ArchiveCache.h"

#include "common/Check.h"
#include "formats/ArchiveKinds.h"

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

namespace {

// An index build's answer as an archive call gives it: a file of no kind is
// an unknown format, whatever its last probe said.
Result AsCallResult(Result result, bool recognised) {
    return recognised ? result : ResultUnknownFormat;
}

} // namespace

Result LoadArchiveIndex(const PathChar* path) {
    QUORLEND_CHECK(holdingCacheLock && PathFitsCache(path));
    // Taken before the file is read, so that a change during the load shows
    // at the next call. Without it the file is not indexed; it is still
    // probed, since a file of no kind is an unknown format.
    IndexedFile file;
    if (!file.Take(path))
        return IsKnownArchive(path) ? ResultReadError : ResultUnknownFormat;
    ArchiveIndex index;
    bool recognised = false;
    Result result = BuildArchiveIndex(path, index, &recognised);
    if (result == ResultOk)
        InstallIndex(path, file, index);
    return AsCallResult(result, recognised);
}

CacheSession::CacheSession() {
    QUORLEND_CHECK(!holdingCacheLock);
    platform::EnterLock(archiveCache.lock);
    NoteCacheLockHeld(true);
    held_ = true;
}

CacheSession::CacheSession(const PathChar* path) {
    QUORLEND_CHECK(!holdingCacheLock);
    if (!platform::TryEnterLock(archiveCache.lock)) {
        // The wait for another thread's work is time this call can probe
        // in without delaying anyone; the cache is checked once it has the lock.
        declinedWhileWaiting_ = !IsKnownArchive(path);
        platform::EnterLock(archiveCache.lock);
    }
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
    if (declinedWhileWaiting_)
        return ResultUnknownFormat;
    if (!PathFitsCache(path)) {
        bool recognised = false;
        Result result = BuildArchiveIndex(path, uncached_, &recognised);
        if (result != ResultOk)
            return AsCallResult(result, recognised);
        index_ = &uncached_;
        return ResultOk;
    }
    // Cached and unchanged: served. Otherwise the load probes and indexes.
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
