// The module backend of the host calls: QUORLEND.SPI loaded with LoadLibraryA,
// its exports found with GetProcAddress, the blocks read with the
// global-memory calls.
#include "tests/support/Host.h"
#include "tests/win32/HostModule.h"
#include "tests/win32/ModuleCalls.h"

#include <cstring>

namespace quorlend::testing {
namespace {

using host::ModuleExports;
using host::Receive;
using host::UntouchedHandle;

// The calls into the module fetch their function pointer from ModuleExports() on every use. A
// missing export is recorded as a test failure, and the call then returns a plain default, so the
// test goes on without jumping through a null pointer.
class ModuleHost final : public Host {
public:
    const char* Name() const override { return "module"; }

    int PluginInfo(int infoNumber, char* buffer, int bufferLength) override {
        const auto call = ModuleExports().GetPluginInfo;
        EXPECT_NE(call, nullptr);
        // EXPECT_NE records the failure but does not leave the function, which is why the pointer
        // is tested again here.
        return call ? call(infoNumber, buffer, bufferLength) : ResultNotImplemented;
    }

    int IsSupported(const std::string& path, uint32_t fileHead) override {
        const auto call = ModuleExports().IsSupported;
        EXPECT_NE(call, nullptr);
        return call ? call(path.c_str(), ULONG_PTR(fileHead)) : 0;
    }

    HostListing List(const std::string& path, int32_t offset, uint32_t flags) override {
        const auto call = ModuleExports().GetArchiveInfo;
        EXPECT_NE(call, nullptr);
        if (!call)
            return {};
        // The lambda holds path and offset by reference, which works because ListThrough runs it
        // before returning. The offset is signed, so -1 is still -1 once widened to LONG_PTR.
        return host::ListThrough(
            [&](HGLOBAL* list) { return call(path.c_str(), LONG_PTR(offset), UINT(flags), list); },
            AnsiRecordSize, DecodeAnsiRecord);
    }

    HostLookup Lookup(const std::string& path, const std::string& memberName,
                      uint32_t flags) override {
        const auto call = ModuleExports().GetFileInfo;
        EXPECT_NE(call, nullptr);
        if (!call)
            return {};
        return host::LookUpThrough(
            [&](uint8_t* info) {
                // Lookup takes no offset, so the module is given 0 for it.
                return call(path.c_str(), 0, memberName.c_str(), UINT(flags), info);
            },
            AnsiRecordSize, DecodeAnsiRecord);
    }

    HostMember Extract(const std::string& path, uint32_t position, uint32_t flags) override {
        const auto call = ModuleExports().GetFile;
        EXPECT_NE(call, nullptr);
        if (!call)
            return {};
        return host::ExtractThrough([&](HGLOBAL* handle) {
            // The closing null and 0 mean that no progress callback is passed.
            return call(path.c_str(), LONG_PTR(position), handle, UINT(flags), nullptr, 0);
        });
    }
};

} // namespace

Host& TheHost() {
    // Built on the first call and kept until the program ends, so the reference each HostTest
    // takes in its constructor stays valid.
    static ModuleHost host;
    return host;
}

} // namespace quorlend::testing
