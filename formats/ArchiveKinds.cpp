#include "formats/ArchiveKinds.h"

#include "common/Check.h"

namespace quorlend {

const ArchiveKindInfo& KindInfo(ArchiveKind kind) {
    // Only the index cases write a kind, each its own.
    QUORLEND_CHECK(uint32_t(kind) < ArchiveKindCount);
    return ArchiveKinds[uint32_t(kind)];
}

Result ProbeArchive(const char* path, uint32_t* count, const ArchiveKindInfo** kind) {
    Result result = ResultUnknownFormat;
    for (const ArchiveKindInfo& candidate : ArchiveKinds) {
        result = candidate.probe(path, count);
        if (result == ResultOk) {
            *kind = &candidate;
            return ResultOk;
        }
    }
    return result;
}

} // namespace quorlend
