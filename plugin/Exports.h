#pragma once
// The six functions the host finds by name. On Windows they use the Windows
// API calling convention and are exported undecorated through the module's
// .def file; on Linux they are plain C functions of the plug-in library.
#include "common/FileInfo.h"
#include "platform/Platform.h"

#include <cstdint>

#if defined(_WIN32)
#define QUORLEND_CALL __stdcall
#else
#define QUORLEND_CALL
#endif

using QuorlendProgressCallback = int(QUORLEND_CALL*)(int, int, int32_t);

extern "C" {
int QUORLEND_CALL GetPluginInfo(int32_t infoNumber, char* buffer, int32_t bufferLength);
// fileHead is the host's file handle or first bytes; never looked at.
int QUORLEND_CALL IsSupported(const char* path, uintptr_t fileHead);
int QUORLEND_CALL GetArchiveInfo(const char* path, int32_t offset, uint32_t flags,
                                 quorlend::platform::MemoryHandle* listHandle);
int QUORLEND_CALL GetFileInfo(const char* path, int32_t offset, const char* memberName,
                              uint32_t flags, quorlend::FileInfo* info);
int QUORLEND_CALL GetFile(const char* path, uint32_t position,
                          quorlend::platform::MemoryHandle* memberHandle, uint32_t flags,
                          QuorlendProgressCallback progressCallback, int32_t callbackData);
int QUORLEND_CALL ConfigurationDlg(quorlend::platform::WindowHandle parent, int32_t function);
}

namespace quorlend {

// Flag bits of the archive calls.
constexpr uint32_t FlagArchiveInMemory = 0x1;
constexpr uint32_t FlagIgnoreCase = 0x80;
constexpr uint32_t FlagMemberToMemory = 0x100;

} // namespace quorlend
