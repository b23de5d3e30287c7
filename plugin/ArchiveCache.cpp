#include "plugin/ArchiveCache.h"

#include "common/ArchiveFile.h"
#include "common/Check.h"
#include "formats/ArchiveKinds.h"
#include "plugin/TableSizes.h"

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

void InstallIndex(const PathChar* path, const platform::FileIdentity& identity, IndexTable& table) {
    platform::FreeFixed(archiveCache.entries);
    archiveCache.entries = table.entries;
    archiveCache.entryCount = table.count;
    CopyCachedPath(archiveCache.cachedPath, path);
    archiveCache.cachedIdentity = identity;
    archiveCache.loaded = true;
    table.entries = nullptr;
    table.count = 0;
}

// One query of the file at path, no read: the cached index serves a call only
// while the same file stands at the same path.
bool CacheDescribes(const PathChar* path) {
    if (!archiveCache.loaded || !SamePath(archiveCache.cachedPath, path))
        return false;
    platform::FileIdentity now;
    return platform::QueryFileIdentity(path, now) &&
           platform::SameFileIdentity(now, archiveCache.cachedIdentity);
}

} // namespace

void InitArchiveCache() {
    archiveCache.cachedPath[0] = '\0';
    archiveCache.cachedIdentity = platform::FileIdentity{};
    archiveCache.entries = nullptr;
    archiveCache.entryCount = 0;
    archiveCache.loaded = false;
    platform::InitLock(archiveCache.lock);
}

void ReleaseArchiveCache() {
    platform::FreeFixed(archiveCache.entries);
    archiveCache.entries = nullptr;
    archiveCache.entryCount = 0;
    archiveCache.cachedPath[0] = '\0';
    archiveCache.loaded = false;
    platform::DeleteLock(archiveCache.lock);
}

void IndexTable::Release() {
    platform::FreeFixed(entries);
    entries = nullptr;
    count = 0;
}

Result BuildArchiveIndex(const PathChar* path, IndexTable& table) {
    const ArchiveKindInfo* kind = nullptr;
    uint32_t count = 0;
    Result result = ProbeArchive(path, &count, &kind);
    if (result != ResultOk)
        return result; // the last probe's answer

    IndexTable fresh;
    uint32_t tableBytes = 0;
    if (!IndexTableBytes(count, &tableBytes))
        return ResultNoMemory;
    fresh.entries = static_cast<ArchiveEntry*>(platform::AllocFixed(tableBytes, true));
    if (!fresh.entries)
        return ResultNoMemory;
    fresh.count = count;

    ArchiveFile file;
    uint32_t archiveSize = 0;
    if (file.OpenSized(path, archiveSize) != ResultOk)
        return ResultReadError;
    result = kind->index(file, archiveSize, count, fresh.entries);
    if (result != ResultOk)
        return result;

    table.Release();
    table.entries = fresh.entries;
    table.count = fresh.count;
    fresh.entries = nullptr;
    fresh.count = 0;
    return ResultOk;
}

Result LoadArchiveIndex(const PathChar* path) {
    QUORLEND_CHECK(holdingCacheLock && PathFitsCache(path));
    // Taken before the file is read, so that a change during the load shows
    // at the next call.
    platform::FileIdentity identity;
    if (!platform::QueryFileIdentity(path, identity))
        return ResultReadError;
    IndexTable table;
    Result result = BuildArchiveIndex(path, table);
    if (result == ResultOk)
        InstallIndex(path, identity, table);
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
        entries_ = uncached_.entries;
        entryCount_ = uncached_.count;
        return ResultOk;
    }
    if (!CacheDescribes(path)) {
        Result result = LoadArchiveIndex(path);
        if (result != ResultOk)
            return result;
    }
    entries_ = archiveCache.entries;
    entryCount_ = archiveCache.entryCount;
    return ResultOk;
}

CacheSnapshot SnapshotArchiveCache() {
    CacheSession session;
    CacheSnapshot snapshot;
    std::memcpy(snapshot.path, archiveCache.cachedPath, sizeof snapshot.path);
    snapshot.entryCount = archiveCache.entryCount;
    return snapshot;
}

} // namespace quorlend
