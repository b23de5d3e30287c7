/*
 * Checks, compares and copies zero-terminated paths for a fixed-size cache; PathFitsCache should
 * come before CopyCachedPath, which cuts anything longer to 263 characters and still terminates
 * it.
 */
#include "common/ArchivePath.h"

#include <cstring>

namespace quorlend {

bool PathFitsCache(const PathChar* path) {
    for (uint32_t i = 0; i < CachedPathCapacity; ++i)
        if (path[i] == '\0')
            return true;
    return false;
}

bool SamePath(const PathChar* cached, const PathChar* path) {
    return std::strcmp(cached, path) == 0;
}

void CopyCachedPath(PathChar* cached, const PathChar* path) {
    std::size_t length = std::strlen(path);
    if (length > CachedPathLength)
        length = CachedPathLength;
    std::memcpy(cached, path, length);
    cached[length] = '\0';
}

} // namespace quorlend
