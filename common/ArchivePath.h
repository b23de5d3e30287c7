#pragma once
// Archive paths as the module keeps and compares them. Paths are 8-bit ANSI
// strings passed to the platform unchanged; the cache keeps one of at most
// CachedPathLength characters. Kept in one place so that a wide-character
// entry point can change it.
#include <cstdint>

namespace quorlend {

constexpr uint32_t CachedPathCapacity = 264; // 263 characters and the zero
constexpr uint32_t CachedPathLength = CachedPathCapacity - 1;

using PathChar = char;

// True when path (zero-terminated) has at most CachedPathLength characters.
// Looks at no more than CachedPathCapacity bytes.
bool PathFitsCache(const PathChar* path);
// Byte-for-byte, case-sensitive equality; a different spelling of the same
// file is a different path.
bool SamePath(const PathChar* cached, const PathChar* path);
// Copies a path that PathFitsCache accepted into a CachedPathCapacity buffer.
void CopyCachedPath(PathChar* cached, const PathChar* path);

} // namespace quorlend
