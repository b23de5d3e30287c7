#pragma once
// Archives that take one another's place behind one path, and the two ways a
// file gets replaced: another file renamed over it, or the same file
// rewritten in place with a later write time.
#include "tests/support/ArchiveWriters.h"

#include <string>

namespace quorlend::testing {

struct ReplacedArchives {
    Bytes vaf;      // the first archive at the path
    Bytes laterVaf; // the kind and size of `vaf`: its first member's record, other contents
    Bytes bin;      // another kind, another size
    Bytes otherBin; // the kind and size of `bin`, other names and contents
};
ReplacedArchives MakeReplacedArchives();

// Writes bytes beside path and renames them over it: a new file.
void ReplaceByRename(const std::string& path, const Bytes& bytes);
// Rewrites the file at path and moves its write time two seconds on.
void RewriteLater(const std::string& path, const Bytes& bytes);

} // namespace quorlend::testing
