/*
 * Tries the ArchiveKinds table in order and stops at the first probe that accepts; kind is
 * unwritten on false.
 */
#include "plugin/ProbeChain.h"

#include "formats/ArchiveKinds.h"

namespace quorlend {

bool ProbeArchiveKind(const char* path, ArchiveKind* kind) {
    for (const ArchiveKindInfo& candidate : ArchiveKinds)
        if (candidate.probe(path, nullptr) == ResultOk) {
            *kind = candidate.kind;
            return true;
        }
    return false;
}

} // namespace quorlend
