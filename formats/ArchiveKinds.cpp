#include "formats/ArchiveKinds.h"

#include "common/Check.h"

namespace quorlend {

const ArchiveKindInfo& KindInfo(ArchiveKind kind) {
    // Only the index cases write a kind, each its own.
    QUORLEND_CHECK(uint32_t(kind) < ArchiveKindCount);
    return ArchiveKinds[uint32_t(kind)];
}

Result ProbeByPath(const char* path, ProbeFn probe, uint32_t* count) {
    ArchiveFile file;
    uint32_t fileSize = 0;
    if (file.OpenSized(path, fileSize) != ResultOk)
        return ResultReadError;
    FileWindow window(file, fileSize);
    return probe(window, count);
}

Result ProbeArchive(const char* path, uint32_t* count, const ArchiveKindInfo** kind) {
    // A file that cannot be opened or sized is one that every probe, opening
    // it on its own, would decline with a read error.
    ArchiveFile file;
    uint32_t fileSize = 0;
    if (file.OpenSized(path, fileSize) != ResultOk)
        return ResultReadError;
    FileWindow window(file, fileSize);
    return ProbeArchive(window, count, kind);
}

bool IsKnownArchive(const char* path) {
    const ArchiveKindInfo* kind = nullptr;
    return ProbeArchive(path, nullptr, &kind) == ResultOk;
}

Result ProbeArchive(FileWindow& window, uint32_t* count, const ArchiveKindInfo** kind) {
    Result result = ResultUnknownFormat;
    for (const ArchiveKindInfo& candidate : ArchiveKinds) {
        result = candidate.probe(window, count);
        if (result == ResultOk) {
            *kind = &candidate;
            return ResultOk;
        }
    }
    return result;
}

} // namespace quorlend
