/*
 * Calls the module's exports as a host would and turns what comes back into plain values that
 * tests can compare. The handle starts as a marker, and the failure hook is disarmed before the
 * block is looked at. A broken promise replaces the module's result with a code from -100 to -102,
 * so a check of the result alone shows it.
 */
#include "tests/formats/ExportCalls.h"

#include "platform/FaultHooks.h"
#include "plugin/Exports.h"
#include "tests/support/HostBlocks.h"

#include <cstring>

namespace quorlend::testing {

namespace {

// Not null, so a module that clears the handle on failure is caught too. It is compared, never
// used as a block.
const auto Untouched = reinterpret_cast<platform::MemoryHandle>(0x77);

// An armed failure is meant for the module, not for the host's own locks.
void StopFaults(bool* fired) {
    if (fired)
        *fired = platform::faults::Fired();
    platform::faults::Disarm();
}

} // namespace

Listing ListThroughExports(const std::string& path, bool* fired) {
    platform::MemoryHandle handle = Untouched;
    Listing listing{GetArchiveInfo(path.c_str(), 0, 0, &handle), {}};
    StopFaults(fired);
    if (listing.result != ResultOk) {
        if (handle != Untouched)
            listing.result = -100;
        return listing;
    }
    if (platform::MovableLockCount(handle) != 0)
        listing.result = -101;
    Bytes block = TakeBlock(handle);
    size_t count = block.size() / sizeof(FileInfo);
    // A count of 0 must be ruled out before the index, where count - 1 would wrap. With two
    // records' worth of bytes, byte 428 must be 0 and one record is listed.
    if (block.size() % sizeof(FileInfo) != 0 || count == 0 || block[(count - 1) * 428] != 0)
        listing.result = -102;
    // Written as i + 1 < count because count - 1 wraps for an empty block.
    for (size_t i = 0; i + 1 < count; ++i) {
        FileInfo info;
        std::memcpy(&info, block.data() + i * sizeof info, sizeof info);
        listing.records.push_back(info);
    }
    return listing;
}

Extracted ExtractThroughExports(const std::string& path, uint32_t position, bool* fired) {
    platform::MemoryHandle handle = Untouched;
    Extracted extracted{GetFile(path.c_str(), position, &handle, FlagMemberToMemory, nullptr, 0),
                        std::nullopt};
    StopFaults(fired);
    if (extracted.result != ResultOk) {
        if (handle != Untouched)
            extracted.result = -100;
        return extracted;
    }
    if (platform::MovableLockCount(handle) != 0)
        extracted.result = -101;
    extracted.bytes = TakeBlock(handle);
    return extracted;
}

FileInfo ExpectedRecord(uint32_t position, uint32_t compsize, uint32_t filesize,
                        const std::string& filename) {
    FileInfo info = MakeMemberRecord(position, compsize, filesize);
    // Copies no terminator and checks no length, so the name must fit the field.
    std::memcpy(info.filename, filename.data(), filename.size());
    return info;
}

// Compares whole records, so bytes after the end of a filename count as well.
bool SameRecord(const FileInfo& a, const FileInfo& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace quorlend::testing
