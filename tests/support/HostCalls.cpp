/*
 * Calls the module's exports directly and copies what they hand over into plain structs. When a
 * call fails, both functions return before touching the handle, and the remaining fields keep
 * their defaults.
 */
#include "tests/support/HostCalls.h"

#include "plugin/Exports.h"
#include "tests/support/HostBlocks.h"

#include <cstring>

namespace quorlend::testing {

HostListing ListArchive(const std::string& path, uint32_t flags) {
    HostListing listing;
    platform::MemoryHandle list = nullptr;
    listing.result = GetArchiveInfo(path.c_str(), 0, flags, &list);
    if (listing.result != ResultOk)
        return listing;
    // The count has to be read before TakeBlock, which locks the block itself and then frees it.
    listing.lockCount = platform::MovableLockCount(list);
    std::vector<uint8_t> bytes = TakeBlock(list);
    listing.blockSize = uint32_t(bytes.size());
    size_t at = 0;
    for (; at + sizeof(FileInfo) <= bytes.size() && bytes[at] != 0; at += sizeof(FileInfo)) {
        FileInfo info;
        std::memcpy(&info, bytes.data() + at, sizeof info);
        listing.members.push_back(info);
    }
    // False when the bytes end right after the last record, so a missing marker shows up here.
    listing.endMarkerZero = at < bytes.size() && bytes[at] == 0;
    return listing;
}

HostMember ExtractMember(const std::string& path, uint32_t position, uint32_t flags) {
    HostMember member;
    platform::MemoryHandle block = nullptr;
    member.result = GetFile(path.c_str(), position, &block, flags, nullptr, 0);
    if (member.result != ResultOk)
        return member;
    member.lockCount = platform::MovableLockCount(block);
    member.bytes = TakeBlock(block);
    return member;
}

} // namespace quorlend::testing
