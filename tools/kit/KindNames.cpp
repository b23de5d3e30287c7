#include "tools/kit/KindNames.h"

#include "formats/ArchiveKinds.h"

namespace quorlend::tool {

std::string KnownKindNames() {
    std::string names;
    for (uint32_t k = 0; k < ArchiveKindCount; ++k) {
        if (k != 0)
            names += k + 1 == ArchiveKindCount ? " or " : ", ";
        names += ArchiveKinds[k].name;
    }
    return names;
}

} // namespace quorlend::tool
