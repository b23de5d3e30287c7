#pragma once
// The functions the host finds by name. On Windows they use the Windows API
// calling convention (ignored on x86-64) and are exported undecorated
// through the module's .def file; on Linux they are plain C functions of the
// plug-in library. Pointer-sized arguments (the archive offset, the member
// position, the callback data) are 32 bits in the 32-bit module and 64 bits
// in the 64-bit one. The wide-character versions exist in the Windows
// modules only.
#include "common/FileInfo.h"
#include "platform/Platform.h"

#include <cstdint>

#if defined(_WIN32)
#define QUORLEND_CALL __stdcall
#else
#define QUORLEND_CALL
#endif

using QuorlendProgressCallback = int(QUORLEND_CALL*)(int, int, intptr_t);

extern "C" {
int QUORLEND_CALL GetPluginInfo(int32_t infoNumber, char* buffer, int32_t bufferLength);
// fileHead is the host's file handle or first bytes (pointer-sized); never
// looked at.
int QUORLEND_CALL IsSupported(const char* path, uintptr_t fileHead);
int QUORLEND_CALL GetArchiveInfo(const char* path, intptr_t offset, uint32_t flags,
                                 quorlend::platform::MemoryHandle* listHandle);
int QUORLEND_CALL GetFileInfo(const char* path, intptr_t offset, const char* memberName,
                              uint32_t flags, quorlend::HostFileInfo* info);
// destination: the host's handle variable (flags 0x100), or the folder the
// member is written to as a file (destination bits 0).
int QUORLEND_CALL GetFile(const char* path, intptr_t position, void* destination, uint32_t flags,
                          QuorlendProgressCallback progressCallback, intptr_t callbackData);
int QUORLEND_CALL ConfigurationDlg(quorlend::platform::WindowHandle parent, int32_t function);

#if defined(_WIN32)
int QUORLEND_CALL GetPluginInfoW(int32_t infoNumber, uint16_t* buffer, int32_t bufferLength);
int QUORLEND_CALL IsSupportedW(const uint16_t* path, uintptr_t fileHead);
int QUORLEND_CALL GetArchiveInfoW(const uint16_t* path, intptr_t offset, uint32_t flags,
                                  quorlend::platform::MemoryHandle* listHandle);
int QUORLEND_CALL GetFileInfoW(const uint16_t* path, intptr_t offset, const uint16_t* memberName,
                               uint32_t flags, quorlend::HostFileInfoW* info);
int QUORLEND_CALL GetFileW(const uint16_t* path, intptr_t position, void* destination,
                           uint32_t flags, QuorlendProgressCallback progressCallback,
                           intptr_t callbackData);
#endif
}

namespace quorlend {

// Flag bits of the archive calls.
constexpr uint32_t FlagArchiveInMemory = 0x1;
constexpr uint32_t FlagIgnoreCase = 0x80;
// GetFile's destination, bits 8-10: 0 a file in a folder, 1 a block in memory.
constexpr uint32_t FlagDestinationMask = 0x700;
constexpr uint32_t FlagMemberToFile = 0x000;
constexpr uint32_t FlagMemberToMemory = 0x100;

} // namespace quorlend
