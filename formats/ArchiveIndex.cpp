#include "formats/ArchiveIndex.h"

#include "common/ArchiveFile.h"
#include "formats/ArchiveKinds.h"
#include "platform/Platform.h"

namespace quorlend {

void ArchiveIndex::Release() {
    platform::FreeFixed(entries_);
    entries_ = nullptr;
    count_ = 0;
    chainKeep_.Release();
}

void ArchiveIndex::TakeFrom(ArchiveIndex& other) {
    if (&other == this)
        return;
    Release();
    entries_ = other.entries_;
    count_ = other.count_;
    kind_ = other.kind_;
    chainKeep_.TakeFrom(other.chainKeep_);
    other.entries_ = nullptr;
    other.count_ = 0;
}

Result BuildArchiveIndex(const char* path, ArchiveIndex& index, bool* recognised) {
    // One opening serves the probes and the index case.
    ArchiveFile file;
    uint32_t archiveSize = 0;
    Result result = file.OpenSized(path, archiveSize);
    const ArchiveKindInfo* kind = nullptr;
    uint32_t count = 0;
    if (result == ResultOk) {
        FileWindow window(file, archiveSize); // released before the table is made
        result = ProbeArchive(window, &count, &kind);
    }
    if (recognised)
        *recognised = result == ResultOk;
    if (result != ResultOk)
        return result; // the last probe's answer

    ArchiveIndex fresh;
    uint32_t tableBytes = 0;
    if (!IndexTableBytes(count, &tableBytes))
        return ResultNoMemory;
    fresh.entries_ = static_cast<ArchiveEntry*>(platform::AllocFixed(tableBytes, true));
    if (!fresh.entries_)
        return ResultNoMemory;
    fresh.count_ = count;
    fresh.kind_ = kind->kind;

    result = kind->index(file, archiveSize, count, fresh.entries_);
    if (result != ResultOk)
        return result;

    index.TakeFrom(fresh);
    return ResultOk;
}

} // namespace quorlend
