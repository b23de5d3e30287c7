#pragma once
// The FUSE file system over a SourceTree: read-only, served by several
// threads at once.
#include "tools/mount/SourceTree.h"

struct fuse_operations;

namespace quorlend::mount {

// The operations; each takes the SourceTree from the FUSE context's
// private data.
const fuse_operations& MountOperations();

} // namespace quorlend::mount
