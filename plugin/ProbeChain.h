#pragma once
#include "common/FileInfo.h"

namespace quorlend {

// Asks the probes in their fixed order, without a count and without the
// lock; false when none recognises the file.
bool ProbeArchiveKind(const char* path, ArchiveKind* kind);

} // namespace quorlend
