// The module backend of the host calls: QUORLEND.SPI loaded with LoadLibraryA,
// its exports found with GetProcAddress, the blocks read with the
// global-memory calls.
#include "tests/support/Host.h"
#include "tests/win32/HostModule.h"

#include <cstring>

namespace quorlend::testing {
namespace {

using host::ModuleExports;
using host::Receive;
using host::UntouchedHandle;

class ModuleHost final : public Host {
public:
    const char* Name() const override { return "module"; }

    int PluginInfo(int infoNumber, char* buffer, int bufferLength) override {
        const auto call = ModuleExports().GetPluginInfo;
        EXPECT_NE(call, nullptr);
        return call ? call(infoNumber, buffer, bufferLength) : ResultNotImplemented;
    }

    int IsSupported(const std::string& path, uint32_t fileHead) override {
        const auto call = ModuleExports().IsSupported;
        EXPECT_NE(call, nullptr);
        return call ? call(path.c_str(), ULONG_PTR(fileHead)) : 0;
    }

    HostListing List(const std::string& path, int32_t offset, uint32_t flags) override {
        HostListing listing;
        const auto call = ModuleExports().GetArchiveInfo;
        EXPECT_NE(call, nullptr);
        if (!call)
            return listing;
        HGLOBAL list = UntouchedHandle;
        listing.result = call(path.c_str(), LONG_PTR(offset), UINT(flags), &list);
        if (listing.result != ResultOk) {
            listing.handleUntouched = list == UntouchedHandle;
            return listing;
        }
        std::vector<uint8_t> block;
        host::TakeBlock(list, block, listing.blockSize, listing.lockCount, listing.lockable);
        DecodeListingBlock(block, AnsiRecordSize, DecodeAnsiRecord, listing);
        return listing;
    }

    HostLookup Lookup(const std::string& path, const std::string& memberName,
                      uint32_t flags) override {
        HostLookup lookup;
        const auto call = ModuleExports().GetFileInfo;
        EXPECT_NE(call, nullptr);
        if (!call)
            return lookup;
        uint8_t info[AnsiRecordSize];
        std::memset(info, UntouchedRecordByte, sizeof info);
        lookup.result = call(path.c_str(), 0, memberName.c_str(), UINT(flags), info);
        if (lookup.result == ResultOk) {
            lookup.record = DecodeAnsiRecord(info);
        } else {
            for (uint8_t b : info)
                lookup.recordUntouched &= b == UntouchedRecordByte;
        }
        return lookup;
    }

    HostMember Extract(const std::string& path, uint32_t position, uint32_t flags) override {
        HostMember member;
        const auto call = ModuleExports().GetFile;
        EXPECT_NE(call, nullptr);
        if (!call)
            return member;
        HGLOBAL handle = UntouchedHandle;
        member.result = call(path.c_str(), LONG_PTR(position), &handle, UINT(flags), nullptr, 0);
        if (member.result != ResultOk) {
            member.handleUntouched = handle == UntouchedHandle;
            return member;
        }
        host::TakeBlock(handle, member.bytes, member.blockSize, member.lockCount, member.lockable);
        return member;
    }
};

} // namespace

Host& TheHost() {
    static ModuleHost host;
    return host;
}

} // namespace quorlend::testing
