/*
 * Remembers the identity a path's file had at Take, so that StillAt can query the path again and
 * compare the two.
 */
#include "common/IndexedFile.h"

namespace quorlend {

bool IndexedFile::Take(const char* path) {
    platform::FileIdentity now;
    if (!platform::QueryFileIdentity(path, now))
        return false;
    identity_ = now;
    taken_ = true;
    return true;
}

bool IndexedFile::StillAt(const char* path) const {
    if (!taken_)
        return false;
    platform::FileIdentity now;
    return platform::QueryFileIdentity(path, now) && platform::SameFileIdentity(now, identity_);
}

} // namespace quorlend
