#pragma once
// What the module backends (ANSI and wide entry points) do alike around a
// call: hand it the host's untouched variable or record, then read what it
// wrote back into the host calls' structs. `call` makes the module call with
// the given output place and returns its result.
#include "tests/support/Host.h"
#include "tests/win32/HostModule.h"

#include <cstring>
#include <vector>

namespace quorlend::host {

template <typename Call>
testing::HostListing ListThrough(Call call, uint32_t recordSize,
                                 testing::HostRecord (*decode)(const uint8_t*)) {
    testing::HostListing listing;
    HGLOBAL list = UntouchedHandle;
    listing.result = call(&list);
    if (listing.result != ResultOk) {
        listing.handleUntouched = list == UntouchedHandle;
        return listing;
    }
    std::vector<uint8_t> block;
    TakeBlock(list, block, listing.blockSize, listing.lockCount, listing.lockable);
    testing::DecodeListingBlock(block, recordSize, decode, listing);
    return listing;
}

template <typename Call>
testing::HostLookup LookUpThrough(Call call, uint32_t recordSize,
                                  testing::HostRecord (*decode)(const uint8_t*)) {
    testing::HostLookup lookup;
    std::vector<uint8_t> info(recordSize, testing::UntouchedRecordByte);
    lookup.result = call(info.data());
    if (lookup.result == ResultOk) {
        lookup.record = decode(info.data());
    } else {
        for (uint8_t b : info)
            lookup.recordUntouched &= b == testing::UntouchedRecordByte;
    }
    return lookup;
}

template <typename Call> testing::HostMember ExtractThrough(Call call) {
    testing::HostMember member;
    HGLOBAL handle = UntouchedHandle;
    member.result = call(&handle);
    if (member.result != ResultOk) {
        member.handleUntouched = handle == UntouchedHandle;
        return member;
    }
    TakeBlock(handle, member.bytes, member.blockSize, member.lockCount, member.lockable);
    return member;
}

} // namespace quorlend::host
