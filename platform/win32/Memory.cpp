// Movable and fixed memory for Windows: the global-memory calls themselves.
// Movable blocks are the kind the host receives and locks; the lock count is
// the low byte of GlobalFlags.
#include "platform/BackendHooks.h"
#include "platform/Platform.h"

#include <windows.h>

namespace quorlend::platform {
namespace {

using faults::Operation;

HGLOBAL GlobalOf(MemoryHandle block) {
    return static_cast<HGLOBAL>(block);
}

} // namespace

MemoryHandle AllocMovable(uint32_t size, bool zeroInit) {
    if (faults::InjectAllocation(size) || size > LargestBlock)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | (zeroInit ? GMEM_ZEROINIT : 0), SIZE_T(size));
    if (!block)
        return nullptr;
#if defined(QUORLEND_FAULT_HOOKS)
    if (!zeroInit && size > 0) {
        if (void* bytes = GlobalLock(block)) {
            faults::MarkUncleared(bytes, size);
            GlobalUnlock(block);
        }
    }
#endif
    faults::CountBlock(+1);
    return block;
}

void* LockMovable(MemoryHandle block) {
    if (faults::Inject(Operation::Lock))
        return nullptr;
    // A movable block of 0 bytes is discarded from the start: GlobalLock
    // gives null for it.
    return block ? GlobalLock(GlobalOf(block)) : nullptr;
}

void UnlockMovable(MemoryHandle block) {
    if (block)
        GlobalUnlock(GlobalOf(block));
}

uint32_t MovableLockCount(MemoryHandle block) {
    if (!block)
        return 0;
    UINT flags = GlobalFlags(GlobalOf(block));
    return flags == GMEM_INVALID_HANDLE ? 0 : uint32_t(flags & GMEM_LOCKCOUNT);
}

uint32_t MovableSize(MemoryHandle block) {
    return block ? uint32_t(GlobalSize(GlobalOf(block))) : 0;
}

void FreeMovable(MemoryHandle block) {
    if (!block)
        return;
    GlobalFree(GlobalOf(block));
    faults::CountBlock(-1);
}

void* AllocFixed(uint32_t size, bool zeroInit) {
    if (faults::InjectAllocation(size) || size > LargestBlock)
        return nullptr;
    // A fixed block of 0 bytes is still a block (an empty entry table counts
    // as allocated), so never ask for less than one byte.
    HGLOBAL block =
        GlobalAlloc(GMEM_FIXED | (zeroInit ? GMEM_ZEROINIT : 0), SIZE_T(size ? size : 1));
    if (!block)
        return nullptr;
    if (!zeroInit)
        faults::MarkUncleared(block, size);
    faults::CountBlock(+1);
    return block;
}

void FreeFixed(void* block) {
    if (!block)
        return;
    GlobalFree(static_cast<HGLOBAL>(block));
    faults::CountBlock(-1);
}

} // namespace quorlend::platform
