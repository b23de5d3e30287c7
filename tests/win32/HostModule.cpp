/*
 * Loads the module under test once per process, looks up its exports by name and turns the global
 * memory blocks it returns into plain vectors. SetModulePath has to run before the first
 * LoadedModule call, because the library is loaded then and the handle is kept until exit.
 * ModuleExports builds on that handle. Receive and TakeBlock use up the block they are given, so a
 * caller must not touch its handle afterwards.
 */
#include "tests/win32/HostModule.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quorlend::host {
namespace {

std::string modulePath = "QUORLEND.SPI";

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
    // Set before the lookups, so a failed load or a missing name is reported once; later calls
    // return the same table with its null pointers.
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

ReceivedBlock Receive(HGLOBAL block) {
    ReceivedBlock received;
    HGLOBAL global = static_cast<HGLOBAL>(block);
    received.size = GlobalSize(global);
    // Read ahead of GlobalLock, which raises the lock count of a movable block and would hide the
    // count the block arrived with.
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

void TakeBlock(HGLOBAL block, std::vector<uint8_t>& bytes, uint32_t& size, uint32_t& lockCount,
               bool& lockable) {
    ReceivedBlock received = Receive(block);
    size = uint32_t(received.size);
    lockCount = received.lockCount;
    lockable = received.lockable;
    bytes = std::move(received.bytes);
}

} // namespace quorlend::host
