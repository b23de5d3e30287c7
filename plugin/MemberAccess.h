#pragma once
// The archive operations behind the host calls: listing, lookup by name and
// the extraction, all through the cache and under its lock.
#include "common/ArchivePath.h"
#include "common/FileInfo.h"
#include "common/Result.h"
#include "platform/Platform.h"

#include <cstdint>

namespace quorlend {

Result ListArchiveMembers(const PathChar* path, platform::MemoryHandle* listHandle);
Result FindMember(const PathChar* path, const char* memberName, bool ignoreCase, FileInfo* info);

// The first member at position, produced by the step of its archive's kind.
Result ExtractMember(const PathChar* path, uint32_t position, platform::MemoryHandle* memberHandle);

// Name comparison of FindMember: exact, or with only the letters a-z and A-Z
// taken as equal.
bool MemberNameMatches(const char* filename, const char* memberName, bool ignoreCase);

} // namespace quorlend
