#include "tests/support/HostCalls.h"

#include "platform/FaultHooks.h"
#include "plugin/Exports.h"
#include "tests/support/HostBlocks.h"

#include <cstring>

namespace quorlend::testing {
namespace {

const auto untouched = reinterpret_cast<platform::MemoryHandle>(0x77);

bool StopFaults() {
    bool fired = platform::faults::Fired();
    platform::faults::Disarm();
    return fired;
}

} // namespace

HostListing ListArchive(const std::string& path, uint32_t flags) {
    HostListing listing;
    platform::MemoryHandle list = untouched;
    listing.result = GetArchiveInfo(path.c_str(), 0, flags, &list);
    listing.fired = StopFaults();
    if (listing.result != ResultOk) {
        listing.handleUntouched = list == untouched;
        return listing;
    }
    listing.lockCount = platform::MovableLockCount(list);
    std::vector<uint8_t> bytes = TakeBlock(list);
    listing.blockSize = uint32_t(bytes.size());
    size_t at = 0;
    for (; at + sizeof(FileInfo) <= bytes.size() && bytes[at] != 0; at += sizeof(FileInfo)) {
        FileInfo info;
        std::memcpy(&info, bytes.data() + at, sizeof info);
        listing.members.push_back(info);
    }
    listing.endMarkerZero = at < bytes.size() && bytes[at] == 0;
    return listing;
}

HostMember ExtractMember(const std::string& path, uint32_t position, uint32_t flags) {
    HostMember member;
    platform::MemoryHandle block = untouched;
    member.result = GetFile(path.c_str(), position, &block, flags, nullptr, 0);
    member.fired = StopFaults();
    if (member.result != ResultOk) {
        member.handleUntouched = block == untouched;
        return member;
    }
    member.lockCount = platform::MovableLockCount(block);
    member.bytes = TakeBlock(block);
    return member;
}

} // namespace quorlend::testing
