#pragma once
// The calls a host makes on one archive, as values that the fault sweeps,
// the lock discipline and the stress test run through the host calls of
// tests/support/Host.h, and what each call left the host with.
#include "tests/support/Host.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::hardening {

using testing::Host;

enum class CallKind { IsSupported, List, Lookup, LookupIgnoringCase, Extract };

struct HostCall {
    CallKind kind;
    std::string memberName; // Lookup, LookupIgnoringCase
    uint32_t position = 0;  // Extract
    std::string Describe() const;
};

// What the host ends up with. On a success: the listing's records and block
// size, the looked-up record, or the member's bytes; nothing otherwise.
struct HostOutcome {
    int result = 0;
    std::vector<testing::HostRecord> records;
    std::vector<uint8_t> bytes;
    uint32_t blockSize = 0;
    bool outputUntouched = true; // on a failure, the host's variable kept its value
    bool unlocked = true;        // a block handed over had a lock count of 0

    bool SameOutput(const HostOutcome& other) const {
        return records == other.records && bytes == other.bytes && blockSize == other.blockSize;
    }
};

HostOutcome Perform(Host& host, const HostCall& call, const std::string& path);

// The calls a host makes on an archive: IsSupported, the listing, a lookup
// of every member by name (and one ignoring case), and every member through
// GetFile. Lists the archive to find its members.
std::vector<HostCall> HostCallsFor(Host& host, const std::string& path);

// Lists the archive, so that the cache holds it.
int PrimeCache(Host& host, const std::string& path);

} // namespace quorlend::hardening
