#pragma once
// The archive calls as a host makes them, with what the host then sees.
#include "common/FileInfo.h"
#include "common/Result.h"
#include "platform/Platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::testing {

struct HostListing {
    Result result = ResultUnknownFormat;
    std::vector<FileInfo> members; // records before the end marker
    uint32_t blockSize = 0;        // the listing block's size
    uint32_t lockCount = 0;        // its lock count as handed over
    bool endMarkerZero = false;    // first byte of the record after the last
};
// GetArchiveInfo, then the block is read and freed as a host does.
HostListing ListArchive(const std::string& path, uint32_t flags = 0);

struct HostMember {
    Result result = ResultUnknownFormat;
    std::vector<uint8_t> bytes;
    uint32_t lockCount = 0;
};
// GetFile into memory, then the block is read and freed.
HostMember ExtractMember(const std::string& path, uint32_t position, uint32_t flags = 0x100);

} // namespace quorlend::testing
