// The module's lock on Windows: a critical section kept in the caller's
// static storage.
#include "platform/Platform.h"

#include <new>
#include <windows.h>

namespace quorlend::platform {

// InitLock builds the section inside the caller's bytes, so storage that is too small or
// misaligned must stop the build.
static_assert(sizeof(CRITICAL_SECTION) <= sizeof(LockStorage::bytes), "lock storage too small");
static_assert(alignof(CRITICAL_SECTION) <= alignof(LockStorage), "lock storage misaligned");

// Valid only between InitLock and DeleteLock, while a section lives in the bytes; launder makes
// the cast pointer refer to that object.
static CRITICAL_SECTION* SectionOf(LockStorage& lock) {
    return std::launder(reinterpret_cast<CRITICAL_SECTION*>(lock.bytes));
}

void InitLock(LockStorage& lock) {
    InitializeCriticalSection(new (lock.bytes) CRITICAL_SECTION);
}
void EnterLock(LockStorage& lock) {
    EnterCriticalSection(SectionOf(lock));
}
// Never waits. The thread that already owns the section succeeds again, and each success needs its
// own LeaveLock.
bool TryEnterLock(LockStorage& lock) {
    return TryEnterCriticalSection(SectionOf(lock)) != FALSE;
}

void LeaveLock(LockStorage& lock) {
    LeaveCriticalSection(SectionOf(lock));
}
void DeleteLock(LockStorage& lock) {
    DeleteCriticalSection(SectionOf(lock));
}

} // namespace quorlend::platform
