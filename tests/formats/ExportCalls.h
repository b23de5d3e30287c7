#pragma once
// The host's side of the archive calls, as the formats tests use them.
#include "common/FileInfo.h"
#include "common/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorlend::testing {

using Bytes = std::vector<uint8_t>;

struct Listing {
    Result result;
    std::vector<FileInfo> records; // the listing block, checked for its end mark
};
// GetArchiveInfo; on failure the host's handle variable must be untouched.
// Both calls disarm the failure hook once the module has returned, and tell
// in *fired whether the armed failure happened.
Listing ListThroughExports(const std::string& path, bool* fired = nullptr);

struct Extracted {
    Result result;
    std::optional<Bytes> bytes;
};
// GetFile with the member-in-memory flag; on failure the handle must be untouched.
Extracted ExtractThroughExports(const std::string& path, uint32_t position, bool* fired = nullptr);

// A record as a BIN or VCT listing must hold it.
FileInfo ExpectedRecord(uint32_t position, uint32_t compsize, uint32_t filesize,
                        const std::string& filename);
bool SameRecord(const FileInfo& a, const FileInfo& b);

} // namespace quorlend::testing
