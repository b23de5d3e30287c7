// Movable and fixed memory for Linux, with the semantics of the Windows
// global-memory calls that the module relies on: a movable block carries a
// lock count, and a block of 0 bytes can be allocated but never locked.
#include "platform/BackendHooks.h"
#include "platform/Platform.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <new>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

namespace quorlend::platform {
namespace {

using faults::Operation;

constexpr uint32_t MovableMagic = 0x4D4F5642; // "BVOM"

struct alignas(16) MovableHeader {
    uint32_t magic;
    uint32_t size;
    uint32_t lockCount;
};

MovableHeader* HeaderOf(MemoryHandle block) {
    return static_cast<MovableHeader*>(block);
}

// Large blocks start on a huge-page boundary and ask the kernel for huge
// pages: the first touch of a fresh block (a decoded member, the stored
// bytes) then costs one page fault per 2 MiB instead of one per 4 KiB, which
// was most of the cost of filling it. Only advice: where the kernel has no
// huge pages to give, the block is an ordinary one.
constexpr size_t HugePageSize = LargeBlockSize;

// Freed large blocks stay on a shelf for the next large allocation instead
// of going back to the kernel, which would clear every page of a fresh block
// again before the first write (the stored bytes of a member and its output
// block are allocated anew for every member). The shelf holds at most
// ShelfSlots blocks of at most ShelfBlockMax bytes each; a block is taken
// again only for a request that fills at least half of it.
constexpr size_t ShelfSlots = KeptLargeBlocks;
constexpr size_t ShelfBlockMax = size_t(128) << 20;

struct ShelvedBlock {
    void* block;
    size_t capacity; // usable bytes from block
};

std::mutex shelfLock;
ShelvedBlock shelf[ShelfSlots]{}; // block null when the slot is empty

void* TakeFromShelf(size_t bytes) {
    std::lock_guard<std::mutex> guard(shelfLock);
    ShelvedBlock* best = nullptr;
    for (ShelvedBlock& slot : shelf)
        if (slot.block && slot.capacity >= bytes && slot.capacity / 2 <= bytes &&
            (!best || slot.capacity < best->capacity))
            best = &slot;
    if (!best)
        return nullptr;
    void* block = best->block;
    ASAN_UNPOISON_MEMORY_REGION(block, best->capacity);
    *best = {nullptr, 0};
    return block;
}

// Frees the block, or puts it on the shelf when it is a large one; a full
// shelf gives up its smallest block for a larger one.
void FreeBytes(void* block) {
    if (!block)
        return;
    const size_t capacity = malloc_usable_size(block);
    if (capacity < HugePageSize || capacity > ShelfBlockMax) {
        std::free(block);
        return;
    }
    void* evicted = block;
    {
        std::lock_guard<std::mutex> guard(shelfLock);
        ShelvedBlock* slot = &shelf[0];
        for (ShelvedBlock& candidate : shelf)
            if (!candidate.block || (slot->block && candidate.capacity < slot->capacity))
                slot = &candidate;
        if (!slot->block || slot->capacity < capacity) {
            evicted = slot->block;
            // A use after free still shows under the address sanitizer.
            ASAN_POISON_MEMORY_REGION(block, capacity);
            *slot = {block, capacity};
        }
    }
    std::free(evicted); // accepts null
}

void* AllocateBytes(size_t bytes) {
    if (bytes < HugePageSize)
        return std::malloc(bytes ? bytes : 1); // malloc(0) may return null
    if (void* shelved = TakeFromShelf(bytes))
        return shelved;
    void* block = nullptr;
    if (posix_memalign(&block, HugePageSize, bytes) != 0)
        return nullptr;
    madvise(block, bytes & ~(HugePageSize - 1), MADV_HUGEPAGE);
    return block;
}

} // namespace

MemoryHandle AllocMovable(uint32_t size, bool zeroInit) {
    if (faults::InjectAllocation(size))
        return nullptr;
    if (size > LargestBlock)
        return nullptr;
    void* raw = AllocateBytes(sizeof(MovableHeader) + size_t(size));
    if (!raw)
        return nullptr;
    auto* header = new (raw) MovableHeader{MovableMagic, size, 0};
    if (zeroInit)
        std::memset(header + 1, 0, size);
    else
        faults::MarkUncleared(header + 1, size);
    faults::CountBlock(+1);
    return header;
}

void* LockMovable(MemoryHandle block) {
    if (faults::Inject(Operation::Lock))
        return nullptr;
    MovableHeader* header = HeaderOf(block);
    if (!header || header->magic != MovableMagic || header->size == 0)
        return nullptr;
    if (header->lockCount < 255)
        ++header->lockCount;
    return header + 1;
}

void UnlockMovable(MemoryHandle block) {
    MovableHeader* header = HeaderOf(block);
    if (header && header->lockCount > 0)
        --header->lockCount;
}

uint32_t MovableLockCount(MemoryHandle block) {
    MovableHeader* header = HeaderOf(block);
    return header ? header->lockCount & 0xFF : 0;
}

uint32_t MovableSize(MemoryHandle block) {
    MovableHeader* header = HeaderOf(block);
    return header ? header->size : 0;
}

void FreeMovable(MemoryHandle block) {
    MovableHeader* header = HeaderOf(block);
    if (!header)
        return;
    header->magic = 0;
    FreeBytes(header);
    faults::CountBlock(-1);
}

void* AllocFixed(uint32_t size, bool zeroInit) {
    if (faults::InjectAllocation(size))
        return nullptr;
    if (size > LargestBlock)
        return nullptr;
    // A fixed block of 0 bytes is still a block. calloc leaves fresh pages
    // of a small block untouched; a large one is cleared on its huge pages.
    const bool large = size >= HugePageSize;
    void* block = zeroInit && !large ? std::calloc(1, size ? size : 1) : AllocateBytes(size);
    if (!block)
        return nullptr;
    if (zeroInit && large)
        std::memset(block, 0, size);
    else if (!zeroInit)
        faults::MarkUncleared(block, size);
    faults::CountBlock(+1);
    return block;
}

void FreeFixed(void* block) {
    if (!block)
        return;
    FreeBytes(block);
    faults::CountBlock(-1);
}

} // namespace quorlend::platform
