#include "plugin/Exports.h"

#include "formats/ArchiveKinds.h"
#include "plugin/ConfigurationDialog.h"
#include "plugin/MemberAccess.h"
#include "plugin/PluginInfo.h"

#include <cstring>

using namespace quorlend;

namespace {

// The probe chain that every archive call starts with, outside the lock.
bool IsArchive(const char* path) {
    const ArchiveKindInfo* kind = nullptr;
    return ProbeArchive(path, nullptr, &kind) == ResultOk;
}

} // namespace

extern "C" int QUORLEND_CALL GetPluginInfo(int32_t infoNumber, char* buffer, int32_t bufferLength) {
    const char* text = PluginInfoString(uint32_t(infoNumber));
    // A buffer of no bytes gets nothing, not even a terminator.
    if (!text || !buffer || bufferLength == 0)
        return 0;
    uint32_t length = uint32_t(std::strlen(text));
    uint32_t n = uint32_t(bufferLength) < length + 1 ? uint32_t(bufferLength) : length + 1;
    std::memcpy(buffer, text, n);
    buffer[n - 1] = '\0';
    return int(n - 1);
}

extern "C" int QUORLEND_CALL IsSupported(const char* path, uintptr_t /*fileHead*/) {
    return IsArchive(path) ? 1 : 0;
}

extern "C" int QUORLEND_CALL GetArchiveInfo(const char* path, int32_t /*offset*/, uint32_t flags,
                                            platform::MemoryHandle* listHandle) {
    if (flags & FlagArchiveInMemory)
        return ResultNotImplemented;
    if (!IsArchive(path))
        return ResultUnknownFormat;
    platform::MemoryHandle block = nullptr;
    Result result = ListArchiveMembers(path, &block);
    if (result == ResultOk)
        *listHandle = block;
    return result;
}

extern "C" int QUORLEND_CALL GetFileInfo(const char* path, int32_t /*offset*/,
                                         const char* memberName, uint32_t flags, FileInfo* info) {
    if (flags & FlagArchiveInMemory)
        return ResultNotImplemented;
    if (!IsArchive(path))
        return ResultUnknownFormat;
    return FindMember(path, memberName, (flags & FlagIgnoreCase) != 0, info);
}

extern "C" int QUORLEND_CALL GetFile(const char* path, uint32_t position,
                                     platform::MemoryHandle* memberHandle, uint32_t flags,
                                     QuorlendProgressCallback /*progressCallback*/,
                                     int32_t /*callbackData*/) {
    if ((flags & FlagArchiveInMemory) || !(flags & FlagMemberToMemory))
        return ResultNotImplemented;
    if (!IsArchive(path))
        return ResultUnknownFormat;
    platform::MemoryHandle block = nullptr;
    Result result = ExtractMember(path, position, &block);
    if (result == ResultOk)
        *memberHandle = block;
    return result;
}

extern "C" int QUORLEND_CALL ConfigurationDlg(platform::WindowHandle parent, int32_t function) {
    // Function 1 is the settings dialog; no other function exists.
    if (function != 1)
        return -1;
    ShowConfigurationDialog(parent);
    return 0;
}
