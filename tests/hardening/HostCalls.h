#pragma once
// One host call into the exports, performed the way a viewer makes it, with
// its outcome split in two: what the call itself produced (handle, record),
// taken without any platform call of the test's own, and what the host then
// reads out of it. The split lets the fault sweeps arm a failure around the
// call alone.
#include "common/FileInfo.h"
#include "platform/Platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::hardening {

enum class CallKind { IsSupported, List, Lookup, LookupIgnoringCase, Extract };

struct HostCall {
    CallKind kind;
    std::string memberName; // Lookup, LookupIgnoringCase
    uint32_t position = 0;  // Extract
    std::string Describe() const;
};

// What the call wrote, before the host looks at it.
struct RawOutcome {
    int result = 0;
    platform::MemoryHandle handle = nullptr; // the host's variable after the call
    FileInfo record{};                       // the host's record after the call
};

// What the host ends up with. output: the listing block, the member block or
// the 428-byte record on ResultOk; empty otherwise.
struct HostOutcome {
    int result = 0;
    std::vector<uint8_t> output;
    bool outputUntouched = true; // on a failure, the host's variable kept its value
    bool unlocked = true;        // a block handed over had a lock count of 0
};

RawOutcome Perform(const HostCall& call, const std::string& path);
// Takes over and frees any block the call handed over.
HostOutcome Collect(const HostCall& call, const RawOutcome& raw);
HostOutcome PerformAndCollect(const HostCall& call, const std::string& path);

// The calls a host makes on one archive: IsSupported, the listing, a lookup
// of every member by name (and one ignoring case), and every member through
// GetFile. Lists the archive to find its members.
std::vector<HostCall> HostCallsFor(const std::string& path);

// Lists the archive and frees the listing, so that the cache holds it.
int PrimeCache(const std::string& path);

} // namespace quorlend::hardening
