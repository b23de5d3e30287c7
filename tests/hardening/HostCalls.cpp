/*
 * Calls the module's exported functions directly and records what they leave in the host's
 * variables. Perform fills those variables with sentinels and makes the call; Collect then turns
 * the raw result into a HostOutcome, taking over a delivered block or checking that the sentinels
 * survived. HostCallsFor and PrimeCache are built on the two together.
 */
#include "tests/hardening/HostCalls.h"

#include "plugin/Exports.h"
#include "tests/support/HostBlocks.h"

#include <algorithm>
#include <cstring>

namespace quorlend::hardening {
namespace {

// Values the module must never write on a failure: a handle it could not
// have made and a record full of a byte no record field holds.
platform::MemoryHandle const SentinelHandle = reinterpret_cast<platform::MemoryHandle>(0x5E17);
constexpr uint8_t SentinelByte = 0xA5;

// Serves both to fill the record before a call and to compare it afterwards, so the two patterns
// cannot drift apart.
FileInfo SentinelRecord() {
    FileInfo record;
    std::memset(&record, SentinelByte, sizeof record);
    return record;
}

std::string LowerCase(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return name;
}

} // namespace

std::string HostCall::Describe() const {
    switch (kind) {
    case CallKind::IsSupported:
        return "IsSupported";
    case CallKind::List:
        return "GetArchiveInfo";
    case CallKind::Lookup:
        return "GetFileInfo(" + memberName + ")";
    case CallKind::LookupIgnoringCase:
        return "GetFileInfo(" + memberName + ", 0x80)";
    case CallKind::Extract:
        return "GetFile(" + std::to_string(position) + ")";
    }
    return "?";
}

// Both outputs are reset for each call, whichever one it uses. Nothing is judged or taken over
// here: a delivered block stays behind raw.handle until Collect is given the outcome.
RawOutcome Perform(const HostCall& call, const std::string& path) {
    RawOutcome raw;
    raw.handle = SentinelHandle;
    raw.record = SentinelRecord();
    switch (call.kind) {
    case CallKind::IsSupported:
        raw.result = IsSupported(path.c_str(), 0);
        break;
    case CallKind::List:
        raw.result = GetArchiveInfo(path.c_str(), 0, 0, &raw.handle);
        break;
    case CallKind::Lookup:
        raw.result = GetFileInfo(path.c_str(), 0, call.memberName.c_str(), 0, &raw.record);
        break;
    case CallKind::LookupIgnoringCase:
        raw.result =
            GetFileInfo(path.c_str(), 0, call.memberName.c_str(), FlagIgnoreCase, &raw.record);
        break;
    case CallKind::Extract:
        raw.result =
            GetFile(path.c_str(), call.position, &raw.handle, FlagMemberToMemory, nullptr, 0);
        break;
    }
    return raw;
}

// Pass each successful listing or extraction here once only, because its handle is given to
// TakeBlock.
HostOutcome Collect(const HostCall& call, const RawOutcome& raw) {
    HostOutcome outcome;
    outcome.result = raw.result;
    // IsSupported is left out because its result is an answer, not an error code, and it has no
    // output to collect.
    const bool delivers = call.kind != CallKind::IsSupported && raw.result == 0;
    if (call.kind == CallKind::List || call.kind == CallKind::Extract) {
        if (delivers) {
            // The lock count is read while the handle is still the host's, before TakeBlock gets
            // it.
            outcome.unlocked = platform::MovableLockCount(raw.handle) == 0;
            // The fill below starts one byte into the last record and clears the rest of it, so
            // two listings can be compared byte for byte. The size check keeps the start from
            // falling before the beginning of a shorter block.
            outcome.output = testing::TakeBlock(raw.handle);
            // Only the first byte of the listing's end record is significant;
            // the module leaves the rest as the allocation gave it.
            if (call.kind == CallKind::List && outcome.output.size() >= sizeof(FileInfo))
                std::fill(outcome.output.end() - sizeof(FileInfo) + 1, outcome.output.end(), 0);
        } else {
            // A changed handle counts as written even if the new value is null.
            outcome.outputUntouched = raw.handle == SentinelHandle;
        }
    }
    if (call.kind == CallKind::Lookup || call.kind == CallKind::LookupIgnoringCase) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&raw.record);
        if (delivers) {
            // The whole record is kept, including any bytes after the end of its filename, so
            // comparisons cover those too.
            outcome.output.assign(bytes, bytes + sizeof raw.record);
        } else {
            FileInfo sentinel = SentinelRecord();
            outcome.outputUntouched = std::memcmp(&raw.record, &sentinel, sizeof sentinel) == 0;
        }
    }
    return outcome;
}

HostOutcome PerformAndCollect(const HostCall& call, const std::string& path) {
    return Collect(call, Perform(call, path));
}

std::vector<HostCall> HostCallsFor(const std::string& path) {
    std::vector<HostCall> calls{{CallKind::IsSupported, "", 0}, {CallKind::List, "", 0}};
    HostOutcome listing = PerformAndCollect(calls[1], path);
    if (listing.result != 0)
        return calls;
    // Counts the end record as well, so a block of three records describes two members.
    const size_t count = listing.output.size() / sizeof(FileInfo);
    // Written as i + 1 < count rather than i < count - 1, which would wrap round for an unsigned
    // count of 0. With a count of 3 it visits records 0 and 1 and leaves out the end record.
    for (size_t i = 0; i + 1 < count; ++i) {
        FileInfo record;
        // Copied out because the byte vector holds no FileInfo objects to point at.
        std::memcpy(&record, listing.output.data() + i * sizeof record, sizeof record);
        // The length is bounded by the field, so a filename that fills it without a terminator is
        // not read past its end.
        std::string name(record.filename, strnlen(record.filename, sizeof record.filename));
        calls.push_back({CallKind::Lookup, name, 0});
        if (i == 0)
            calls.push_back({CallKind::LookupIgnoringCase, LowerCase(name), 0});
        calls.push_back({CallKind::Extract, "", record.position});
    }
    return calls;
}

// Returns the listing's result, 0 on success, so the caller can tell whether priming worked.
int PrimeCache(const std::string& path) {
    return PerformAndCollect({CallKind::List, "", 0}, path).result;
}

} // namespace quorlend::hardening
