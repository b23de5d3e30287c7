#pragma once
// What a backend calls around each service; compiled away in the shipped
// module, counting and failing in the test variant.
#include "platform/FaultHooks.h"

#include <atomic>
#include <cstddef>
#include <cstring>

namespace quorlend::platform::faults {
#if defined(QUORLEND_FAULT_HOOKS)
extern std::atomic<int32_t> liveBlocks;
extern std::atomic<int32_t> openFiles;
inline bool Inject(Operation operation) {
    return ShouldFail(operation);
}
// An allocation counts as one call, then fails if armed or over the limit.
inline bool InjectAllocation(uint32_t size) {
    bool armed = ShouldFail(Operation::Allocation);
    return armed || AllocationOverLimit(size);
}
inline void CountBlock(int32_t delta) {
    liveBlocks.fetch_add(delta);
}
inline void CountFile(int32_t delta) {
    openFiles.fetch_add(delta);
}
inline bool InjectShortRead() {
    return ShortReadArmed();
}
// A block asked for without clearing starts as a pattern, not as the zeros a
// fresh page happens to hold: code that counts on zeros it did not write
// shows in the tests.
inline void MarkUncleared(void* block, size_t size) {
    std::memset(block, 0xA5, size);
}
#else
inline bool Inject(Operation) {
    return false;
}
inline bool InjectAllocation(uint32_t) {
    return false;
}
inline void CountBlock(int32_t) {}
inline void CountFile(int32_t) {}
inline bool InjectShortRead() {
    return false;
}
inline void MarkUncleared(void*, size_t) {}
#endif
} // namespace quorlend::platform::faults
