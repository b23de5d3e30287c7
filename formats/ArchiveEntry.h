#pragma once
// One member of an indexed archive as its kind's index step listed it: the
// record the host sees. What a kind knows beyond the record (SMSSM's bases)
// is the kind's own index state (formats/KindState.h).
#include "common/FileInfo.h"

namespace quorlend {

struct ArchiveEntry {
    FileInfo info;
};

} // namespace quorlend
