#pragma once
// An archive's index: the entry of every member, as the kind's index step
// wrote them, and the kind's own state (what the kind knows of its members
// beyond their records, and what its extraction keeps from one call to the
// next), in one fixed block. The plug-in's cache keeps one of these for the
// archive asked about most recently; the tool keeps one per archive open.
#include "common/Result.h"
#include "formats/ArchiveEntry.h"
#include "formats/ArchiveKindInfo.h"
#include "formats/KindState.h"

#include <cstdint>

namespace quorlend {

// count entries of the index table; false when they would not fit in 32
// bits, and the archive is refused as too large.
constexpr bool IndexTableBytes(uint32_t count, uint32_t* bytes) {
    constexpr uint32_t entrySize = sizeof(ArchiveEntry);
    if (count > 0xFFFFFFFFu / entrySize)
        return false;
    *bytes = count * entrySize;
    return true;
}

class ArchiveIndex {
public:
    ArchiveIndex() = default;
    ArchiveIndex(const ArchiveIndex&) = delete;
    ArchiveIndex& operator=(const ArchiveIndex&) = delete;
    ~ArchiveIndex() { Release(); }

    void Release();
    // Takes other's table and state; other is left empty.
    void TakeFrom(ArchiveIndex& other);

    const ArchiveEntry* entries() const { return entries_; }
    uint32_t count() const { return count_; }
    // The row of the kind the probe found; null while nothing is indexed.
    const ArchiveKindInfo* kind() const { return kind_; }
    // What the kind's index step made; null for a kind that keeps nothing.
    KindState* state() const { return state_; }
    // The member that member entryIndex is drawn on, as the kind says.
    int32_t DrawnOn(uint32_t entryIndex) const;
    // Drops what extraction kept of these entries; the entries stay.
    void ReleaseKept();

private:
    friend Result BuildArchiveIndex(const char* path, ArchiveIndex& index, bool* recognised);
    ArchiveEntry* entries_ = nullptr; // fixed block, zero-filled, or null
    uint32_t count_ = 0;
    const ArchiveKindInfo* kind_ = nullptr;
    KindState* state_ = nullptr; // in entries_'s block, after the table
};

// Probes path, allocates a table for its members and the kind's state, and
// lets the kind fill them. On failure index is left as it was: the probe
// chain's answer, ResultNoMemory, or the index step's code. recognised, when
// given, says whether a probe accepted the file, which tells a file of no
// known kind from one whose index failed.
Result BuildArchiveIndex(const char* path, ArchiveIndex& index, bool* recognised = nullptr);

} // namespace quorlend
