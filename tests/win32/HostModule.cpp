#include "tests/win32/HostModule.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quorlend::host {
namespace {

std::string modulePath = "QUORLEND.SPI";

uint32_t Le32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

template <typename Fn> void Find(HMODULE module, const char* name, Fn& out) {
    FARPROC address = GetProcAddress(module, name);
    EXPECT_NE(address, nullptr) << "no export named " << name;
    // Through the generic function pointer type, as a host does.
    out = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(address));
}

struct LoadedModuleHolder {
    HMODULE module = nullptr;
    LoadedModuleHolder() { module = LoadLibraryA(modulePath.c_str()); }
    ~LoadedModuleHolder() {
        if (module)
            FreeLibrary(module);
    }
};

} // namespace

void SetModulePath(const std::string& path) {
    modulePath = path;
}
const std::string& ModulePath() {
    return modulePath;
}

HMODULE LoadedModule() {
    static LoadedModuleHolder holder;
    return holder.module;
}

const Exports& ModuleExports() {
    static Exports exports;
    static bool resolved = false;
    if (!resolved) {
        resolved = true;
        HMODULE module = LoadedModule();
        EXPECT_NE(module, nullptr)
            << "LoadLibraryA(" << modulePath << ") failed, error " << GetLastError();
        if (module) {
            Find(module, "ConfigurationDlg", exports.ConfigurationDlg);
            Find(module, "GetArchiveInfo", exports.GetArchiveInfo);
            Find(module, "GetFile", exports.GetFile);
            Find(module, "GetFileInfo", exports.GetFileInfo);
            Find(module, "GetPluginInfo", exports.GetPluginInfo);
            Find(module, "IsSupported", exports.IsSupported);
        }
    }
    return exports;
}

std::string MemberRecord::Name() const {
    size_t length = 0;
    while (length < filename.size() && filename[length] != 0)
        ++length;
    return std::string(filename.begin(), filename.begin() + length);
}

MemberRecord ReadRecord(const uint8_t* bytes) {
    MemberRecord record;
    record.method.assign(reinterpret_cast<const char*>(bytes), 8);
#if defined(_WIN64)
    record.position = Le32(bytes + 8);
    record.compsize = Le32(bytes + 16);
    record.filesize = Le32(bytes + 24);
    record.timestamp = Le32(bytes + 32);
    record.path.assign(bytes + 40, bytes + 240);
    record.filename.assign(bytes + 240, bytes + 440);
    record.crc = Le32(bytes + 440);
    record.highHalvesZero = Le32(bytes + 12) == 0 && Le32(bytes + 20) == 0 &&
                            Le32(bytes + 28) == 0 && Le32(bytes + 36) == 0 &&
                            Le32(bytes + 444) == 0;
#else
    record.position = Le32(bytes + 8);
    record.compsize = Le32(bytes + 12);
    record.filesize = Le32(bytes + 16);
    record.timestamp = Le32(bytes + 20);
    record.path.assign(bytes + 24, bytes + 224);
    record.filename.assign(bytes + 224, bytes + 424);
    record.crc = Le32(bytes + 424);
#endif
    return record;
}

ReceivedBlock Receive(HGLOBAL block) {
    ReceivedBlock received;
    HGLOBAL global = static_cast<HGLOBAL>(block);
    received.size = GlobalSize(global);
    received.lockCount = GlobalFlags(global) & GMEM_LOCKCOUNT;
    if (void* data = GlobalLock(global)) {
        received.lockable = true;
        received.bytes.resize(received.size);
        std::memcpy(received.bytes.data(), data, received.size);
        GlobalUnlock(global);
    }
    GlobalFree(global);
    return received;
}

} // namespace quorlend::host
