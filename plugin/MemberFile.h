#pragma once
// GetFile's other destination: the member written as a file into a folder,
// under its listed name made safe, with exactly the bytes the memory output
// delivers.
#include "common/ArchivePath.h"
#include "common/Result.h"

#include <cstdint>

namespace quorlend {

// folder is the host's folder path: ANSI, or UTF-16 when wide (the wide
// entry points, whose listing names are converted from code page 932). The
// member's failures keep their codes; ResultWriteError when the folder is
// empty or only spaces, does not exist, or the file cannot be written there,
// with nothing left behind.
Result WriteMemberFile(const PathChar* path, uint32_t position, const void* folder, bool wide);

} // namespace quorlend
