/*
 * Builds a pthread mutex inside the caller's storage and runs each lock call on it, so InitLock
 * must come first and DeleteLock last, with the mutex unlocked.
 */
#include "platform/Platform.h"

#include <new>
#include <pthread.h>

namespace quorlend::platform {

static_assert(sizeof(pthread_mutex_t) <= sizeof(LockStorage::bytes), "lock storage too small");

static pthread_mutex_t* MutexOf(LockStorage& lock) {
    return std::launder(reinterpret_cast<pthread_mutex_t*>(lock.bytes));
}

void InitLock(LockStorage& lock) {
    auto* mutex = new (lock.bytes) pthread_mutex_t;
    // Default attributes make no recursive mutex: a thread must not enter again while holding it.
    pthread_mutex_init(mutex, nullptr);
}
void EnterLock(LockStorage& lock) {
    pthread_mutex_lock(MutexOf(lock));
}
bool TryEnterLock(LockStorage& lock) {
    return pthread_mutex_trylock(MutexOf(lock)) == 0;
}

void LeaveLock(LockStorage& lock) {
    pthread_mutex_unlock(MutexOf(lock));
}
void DeleteLock(LockStorage& lock) {
    pthread_mutex_destroy(MutexOf(lock));
}

} // namespace quorlend::platform
