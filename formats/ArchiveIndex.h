#pragma once
// An archive's index: the entry of every member, as the kind's index case
// wrote them, in one fixed block, and what extraction keeps of its members
// from one call to the next. The plug-in's cache keeps one of these for the
// archive asked about most recently; the tool keeps one per archive open.
#include "common/FileInfo.h"
#include "common/Result.h"
#include "formats/SmssmChainKeep.h"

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
    // Takes other's table and keep; other is left empty.
    void TakeFrom(ArchiveIndex& other);

    const ArchiveEntry* entries() const { return entries_; }
    uint32_t count() const { return count_; }
    // The kind the probe found (every entry says it too, when there is one).
    ArchiveKind kind() const { return kind_; }
    // The last SMSSM picture composed from these entries that is another's
    // base; empty for the other kinds.
    SmssmChainKeep& chainKeep() { return chainKeep_; }
    // Drops what extraction kept of these entries; the entries stay.
    void ReleaseKept() { chainKeep_.Release(); }

private:
    friend Result BuildArchiveIndex(const char* path, ArchiveIndex& index, bool* recognised);
    ArchiveEntry* entries_ = nullptr; // fixed block, zero-filled, or null
    uint32_t count_ = 0;
    ArchiveKind kind_ = ArchiveKind::Smssm;
    SmssmChainKeep chainKeep_;
};

// Probes path, allocates a table for its members and lets the kind fill it.
// On failure index is left as it was: the probe chain's answer, ResultNoMemory,
// or the index case's code. recognised, when given, says whether a probe
// accepted the file, which tells a file of no known kind from one whose
// index failed.
Result BuildArchiveIndex(const char* path, ArchiveIndex& index, bool* recognised = nullptr);

} // namespace quorlend
