#pragma once
// The module as a host sees it: loaded with LoadLibraryA, its six functions
// found by name, called with the Windows API calling convention, and the
// blocks it hands over read with the global-memory calls.
#include "tests/support/Host.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::host {

using GetPluginInfoFn = int(WINAPI*)(int infoNumber, char* buffer, int bufferLength);
// The pointer-sized arguments are LONG_PTR: 32 bits for QUORLEND.SPI, 64 for
// QUORLEND.SPH, as this program is built.
using IsSupportedFn = int(WINAPI*)(const char* path, ULONG_PTR fileHead);
using GetArchiveInfoFn = int(WINAPI*)(const char* path, LONG_PTR offset, UINT flags,
                                      HGLOBAL* listHandle);
using GetFileInfoFn = int(WINAPI*)(const char* path, LONG_PTR offset, const char* memberName,
                                   UINT flags, void* info);
using ProgressFn = int(WINAPI*)(int, int, LONG_PTR);
using GetFileFn = int(WINAPI*)(const char* path, LONG_PTR position, HGLOBAL* memberHandle,
                               UINT flags, ProgressFn progressCallback, LONG_PTR callbackData);
using ConfigurationDlgFn = int(WINAPI*)(HWND parent, int function);

struct Exports {
    ConfigurationDlgFn ConfigurationDlg = nullptr;
    GetArchiveInfoFn GetArchiveInfo = nullptr;
    GetFileFn GetFile = nullptr;
    GetFileInfoFn GetFileInfo = nullptr;
    GetPluginInfoFn GetPluginInfo = nullptr;
    IsSupportedFn IsSupported = nullptr;
};

// The result codes a host sees from the archive calls.
constexpr int ResultOk = 0;
constexpr int ResultNotImplemented = -1;
constexpr int ResultUnknownFormat = 2;
constexpr int ResultNoMemory = 4;
constexpr int ResultReadError = 6;

// What a host's output variables hold before a call that must not write them.
inline const HGLOBAL UntouchedHandle = reinterpret_cast<HGLOBAL>(uintptr_t(0x5EED5EED));
constexpr uint8_t UntouchedByte = 0xA5;

// Set once by main from the command line.
void SetModulePath(const std::string& path);
const std::string& ModulePath();

// The loaded module for the whole test run (loaded on first use, freed at
// exit); null when it could not be loaded.
HMODULE LoadedModule();
// The six functions by name; a test fails (and gets nulls) when one is missing.
const Exports& ModuleExports();

// The member record, read field by field from its bytes: 428 bytes from the
// 32-bit module, 448 from the 64-bit one (its numbers 64 bits wide).
constexpr uint32_t RecordSize = testing::AnsiRecordSize;
using MemberRecord = testing::HostRecord;
inline MemberRecord ReadRecord(const uint8_t* bytes) {
    return testing::DecodeAnsiRecord(bytes);
}

// What the host learns from a block it received: its size, its lock count
// before the host locks it, and its bytes. The block is freed afterwards.
struct ReceivedBlock {
    SIZE_T size = 0;
    UINT lockCount = 0;
    bool lockable = false;
    std::vector<uint8_t> bytes;
};
ReceivedBlock Receive(HGLOBAL block);
// Receive, with what it learnt spread into the host calls' fields.
void TakeBlock(HGLOBAL block, std::vector<uint8_t>& bytes, uint32_t& size, uint32_t& lockCount,
               bool& lockable);

} // namespace quorlend::host
