#pragma once
// The archive operations behind the host calls: listing, lookup by name and
// the extraction, all through the cache and under its lock.
#include "common/ArchivePath.h"
#include "common/FileInfo.h"
#include "common/Result.h"
#include "platform/Platform.h"
#include "plugin/HostRecords.h"

#include <cstdint>

namespace quorlend {

// The listing block: (count + 1) records of the host's format, the first
// byte of the last one zero.
Result ListArchiveMembers(const PathChar* path, const RecordFormat& format,
                          platform::MemoryHandle* listHandle);
// The record of the first member whose name matches memberName (a string
// of the format's kind), written into the host's record.
Result FindMember(const PathChar* path, const void* memberName, bool ignoreCase,
                  const RecordFormat& format, void* record);

// The first member at position, produced by the step of its archive's kind.
// record, when not null, receives the member's record.
Result ExtractMember(const PathChar* path, uint32_t position, platform::MemoryHandle* memberHandle,
                     FileInfo* record = nullptr);

} // namespace quorlend
