#pragma once
// Which file an index was read from: the one rule by which the plug-in's
// cache and the tool's Archive tell that the file at a path is still the one
// they indexed, or has been replaced or rewritten behind it. The identity is
// taken before the index is read, so that a change during the read shows at
// the next check.
#include "platform/Platform.h"

namespace quorlend {

class IndexedFile {
public:
    // Takes the identity of the file at path now; false, with nothing taken,
    // when the platform cannot tell it.
    bool Take(const char* path);
    // Whether the file at path is the one taken: false when nothing was
    // taken, when it is another file or the same one changed, and when the
    // file at path cannot be queried. One query, no read.
    bool StillAt(const char* path) const;
    void Forget() { taken_ = false; }

private:
    platform::FileIdentity identity_;
    bool taken_ = false;
};

} // namespace quorlend
