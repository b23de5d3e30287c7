/*
 * Builds an archive's index in one zeroed block and manages that block's lifetime.
 * BuildArchiveIndex probes the file, sizes the block, has the kind fill in entries and state, and
 * hands the finished index over through TakeFrom. The state lies in the same block as the entries,
 * so Release destroys it before freeing the memory.
 */
#include "formats/ArchiveIndex.h"

#include "common/ArchiveFile.h"
#include "common/Check.h"
#include "formats/ArchiveKinds.h"
#include "platform/Platform.h"

namespace quorlend {
namespace {

// The index's one block: the table, then the kind's state at the next
// address the state may take; false when that would not fit in 32 bits.
bool IndexBlockBytes(uint32_t count, uint32_t stateBytes, uint32_t* stateOffset,
                     uint32_t* blockBytes) {
    uint32_t tableBytes = 0;
    if (!IndexTableBytes(count, &tableBytes))
        return false;
    constexpr uint32_t align = KindStateSpace::Alignment;
    if (stateBytes == 0) {
        *stateOffset = tableBytes;
        *blockBytes = tableBytes;
        return true;
    }
    if (tableBytes > 0xFFFFFFFFu - (align - 1))
        return false;
    // Rounds up to a multiple of align: were it 8, a table of 20 bytes would put the state at (20
    // + 7) / 8 * 8 = 24.
    const uint32_t offset = (tableBytes + align - 1) / align * align;
    if (stateBytes > 0xFFFFFFFFu - offset)
        return false;
    *stateOffset = offset;
    *blockBytes = offset + stateBytes;
    return true;
}

} // namespace

// Runs the destructor only; the memory belongs to the index's block and is freed with it.
void DestroyKindState(KindState* state) {
    if (state)
        state->~KindState();
}

void ArchiveIndex::ReleaseKept() {
    if (state_)
        state_->ReleaseKept();
}

void ArchiveIndex::Release() {
    DestroyKindState(state_);
    state_ = nullptr;
    platform::FreeFixed(entries_);
    entries_ = nullptr;
    count_ = 0;
}

void ArchiveIndex::TakeFrom(ArchiveIndex& other) {
    // Without this, taking from itself would free the block and lose the entries.
    if (&other == this)
        return;
    Release();
    entries_ = other.entries_;
    count_ = other.count_;
    kind_ = other.kind_;
    state_ = other.state_;
    other.entries_ = nullptr;
    other.count_ = 0;
    other.state_ = nullptr;
}

int32_t ArchiveIndex::DrawnOn(uint32_t entryIndex) const {
    QUORLEND_CHECK(kind_ != nullptr && entryIndex < count_);
    return kind_->drawnOn(state_, entryIndex);
}

Result BuildArchiveIndex(const char* path, ArchiveIndex& index, bool* recognised) {
    // One opening serves the probes and the index step.
    ArchiveFile file;
    uint32_t archiveSize = 0;
    Result result = file.OpenSized(path, archiveSize);
    const ArchiveKindInfo* kind = nullptr;
    uint32_t count = 0;
    if (result == ResultOk) {
        FileWindow window(file, archiveSize); // released before the table is made
        result = ProbeArchive(window, &count, &kind);
    }
    // Set before the index is built, so a caller can see true here together with an error from the
    // steps below.
    if (recognised)
        *recognised = result == ResultOk;
    if (result != ResultOk)
        return result; // the last probe's answer

    // Filled in a local, so that a failure leaves the caller's index as it was.
    ArchiveIndex fresh;
    uint32_t stateBytes = 0;
    uint32_t stateOffset = 0;
    uint32_t blockBytes = 0;
    if (!kind->stateBytes(count, &stateBytes) ||
        !IndexBlockBytes(count, stateBytes, &stateOffset, &blockBytes))
        return ResultNoMemory;
    auto* block = static_cast<uint8_t*>(platform::AllocFixed(blockBytes, true));
    if (!block)
        return ResultNoMemory;
    fresh.entries_ = reinterpret_cast<ArchiveEntry*>(block);
    fresh.count_ = count;
    fresh.kind_ = kind;

    KindStateSpace space(stateBytes ? block + stateOffset : nullptr, stateBytes);
    result = kind->index(file, archiveSize, count, fresh.entries_, space);
    fresh.state_ = space.made(); // released with fresh, also on failure
    if (result != ResultOk)
        return result;

    index.TakeFrom(fresh);
    return ResultOk;
}

} // namespace quorlend
