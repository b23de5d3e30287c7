#include "tests/formats/ExportCalls.h"

#include "tests/support/HostCalls.h"

#include <cstring>

namespace quorlend::testing {

// The host's calls of tests/support, with every broken promise folded into
// the result: -100 a failure that wrote the host's variable, -101 a block
// handed over locked, -102 a listing block without its end record.
Listing ListThroughExports(const std::string& path, bool* fired) {
    HostListing host = ListArchive(path);
    if (fired)
        *fired = host.fired;
    Listing listing{host.result, host.members};
    if (host.result != ResultOk) {
        if (!host.handleUntouched)
            listing.result = -100;
        return listing;
    }
    if (host.lockCount != 0)
        listing.result = -101;
    if (host.blockSize != (host.members.size() + 1) * sizeof(FileInfo) || !host.endMarkerZero)
        listing.result = -102;
    return listing;
}

Extracted ExtractThroughExports(const std::string& path, uint32_t position, bool* fired) {
    HostMember host = ExtractMember(path, position);
    if (fired)
        *fired = host.fired;
    Extracted extracted{host.result, std::nullopt};
    if (host.result != ResultOk) {
        if (!host.handleUntouched)
            extracted.result = -100;
        return extracted;
    }
    if (host.lockCount != 0)
        extracted.result = -101;
    extracted.bytes = host.bytes;
    return extracted;
}

FileInfo ExpectedRecord(uint32_t position, uint32_t compsize, uint32_t filesize,
                        const std::string& filename) {
    FileInfo info = MakeMemberRecord(position, compsize, filesize);
    std::memcpy(info.filename, filename.data(), filename.size());
    return info;
}

bool SameRecord(const FileInfo& a, const FileInfo& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace quorlend::testing
