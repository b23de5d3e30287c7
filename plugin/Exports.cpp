// The exported functions: the flag checks of every archive call, then the
// archive operations of MemberAccess.h, which probe the file when the cache
// does not describe it. The ANSI and the wide entry points differ only in how
// they take paths and names and in the records they hand over; both reach one
// cache through HostPath.
#include "plugin/Exports.h"

#include "formats/ArchiveKinds.h"
#include "plugin/ConfigurationDialog.h"
#include "plugin/HostPath.h"
#include "plugin/MemberAccess.h"
#include "plugin/MemberFile.h"
#include "plugin/PluginInfo.h"

#include <cstring>

using namespace quorlend;

namespace {

// The buffer rule of GetPluginInfo, counted in the buffer's own units: at
// most bufferLength units with the terminator; nothing for a buffer of none.
template <typename Unit>
int CopyPluginInfo(int32_t infoNumber, Unit* buffer, int32_t bufferLength) {
    const char* text = PluginInfoString(uint32_t(infoNumber));
    if (!text || !buffer || bufferLength == 0)
        return 0;
    uint32_t length = uint32_t(std::strlen(text));
    uint32_t n = uint32_t(bufferLength) < length + 1 ? uint32_t(bufferLength) : length + 1;
    for (uint32_t i = 0; i + 1 < n; ++i)
        buffer[i] = Unit(static_cast<unsigned char>(text[i])); // the strings are ASCII
    buffer[n - 1] = 0;
    return int(n - 1);
}

int ListMembers(const HostPath& path, uint32_t flags, const RecordFormat& format,
                platform::MemoryHandle* listHandle) {
    if (flags & FlagArchiveInMemory)
        return ResultNotImplemented;
    if (!path.get())
        return ResultUnknownFormat;
    platform::MemoryHandle block = nullptr;
    Result result = ListArchiveMembers(path.get(), format, &block);
    if (result == ResultOk)
        *listHandle = block;
    return result;
}

int LookUpMember(const HostPath& path, const void* memberName, uint32_t flags,
                 const RecordFormat& format, void* record) {
    if (flags & FlagArchiveInMemory)
        return ResultNotImplemented;
    if (!path.get())
        return ResultUnknownFormat;
    return FindMember(path.get(), memberName, (flags & FlagIgnoreCase) != 0, format, record);
}

// Where GetFile delivers: the host's handle variable, or a file in a folder.
struct Destination {
    void* target;
    bool wide; // a folder named by a wide path
};

int DeliverMember(const HostPath& path, intptr_t position, Destination destination,
                  uint32_t flags) {
    // The memory bit asks for a block whatever the other destination bits
    // say; with all three clear the member goes to a folder.
    const bool toMemory = (flags & FlagMemberToMemory) != 0;
    const bool toFile = (flags & FlagDestinationMask) == FlagMemberToFile;
    if ((flags & FlagArchiveInMemory) || (!toMemory && !toFile))
        return ResultNotImplemented;
    if (!path.get())
        return ResultUnknownFormat;
    // Positions are 32-bit; a wider one names no member.
    if (uint64_t(uintptr_t(position)) >> 31 >> 1 != 0)
        return ResultUnknownFormat;
    if (toFile)
        return WriteMemberFile(path.get(), uint32_t(uintptr_t(position)), destination.target,
                               destination.wide);
    platform::MemoryHandle block = nullptr;
    Result result = ExtractMember(path.get(), uint32_t(uintptr_t(position)), &block);
    if (result == ResultOk)
        *static_cast<platform::MemoryHandle*>(destination.target) = block;
    return result;
}

} // namespace

extern "C" int QUORLEND_CALL GetPluginInfo(int32_t infoNumber, char* buffer, int32_t bufferLength) {
    return CopyPluginInfo(infoNumber, buffer, bufferLength);
}

extern "C" int QUORLEND_CALL IsSupported(const char* path, uintptr_t /*fileHead*/) {
    HostPath archive;
    return archive.FromAnsi(path) && IsKnownArchive(archive.get()) ? 1 : 0;
}

extern "C" int QUORLEND_CALL GetArchiveInfo(const char* path, intptr_t /*offset*/, uint32_t flags,
                                            platform::MemoryHandle* listHandle) {
    HostPath archive;
    if (!(flags & FlagArchiveInMemory) && !archive.FromAnsi(path) && path)
        return ResultNoMemory;
    return ListMembers(archive, flags, AnsiRecords, listHandle);
}

extern "C" int QUORLEND_CALL GetFileInfo(const char* path, intptr_t /*offset*/,
                                         const char* memberName, uint32_t flags,
                                         HostFileInfo* info) {
    HostPath archive;
    if (!(flags & FlagArchiveInMemory) && !archive.FromAnsi(path) && path)
        return ResultNoMemory;
    return LookUpMember(archive, memberName, flags, AnsiRecords, info);
}

extern "C" int QUORLEND_CALL GetFile(const char* path, intptr_t position, void* destination,
                                     uint32_t flags, QuorlendProgressCallback /*progressCallback*/,
                                     intptr_t /*callbackData*/) {
    HostPath archive;
    if (!(flags & FlagArchiveInMemory) && !archive.FromAnsi(path) && path)
        return ResultNoMemory;
    return DeliverMember(archive, position, {destination, false}, flags);
}

extern "C" int QUORLEND_CALL ConfigurationDlg(platform::WindowHandle parent, int32_t function) {
    // Function 1 is the settings dialog; no other function exists.
    if (function != 1)
        return -1;
    ShowConfigurationDialog(parent);
    return 0;
}

#if defined(_WIN32)

extern "C" int QUORLEND_CALL GetPluginInfoW(int32_t infoNumber, uint16_t* buffer,
                                            int32_t bufferLength) {
    return CopyPluginInfo(infoNumber, buffer, bufferLength);
}

extern "C" int QUORLEND_CALL IsSupportedW(const uint16_t* path, uintptr_t /*fileHead*/) {
    HostPath archive;
    return archive.FromWide(path) && IsKnownArchive(archive.get()) ? 1 : 0;
}

extern "C" int QUORLEND_CALL GetArchiveInfoW(const uint16_t* path, intptr_t /*offset*/,
                                             uint32_t flags, platform::MemoryHandle* listHandle) {
    HostPath archive;
    if (!(flags & FlagArchiveInMemory) && !archive.FromWide(path) && path)
        return ResultNoMemory;
    return ListMembers(archive, flags, WideRecords, listHandle);
}

extern "C" int QUORLEND_CALL GetFileInfoW(const uint16_t* path, intptr_t /*offset*/,
                                          const uint16_t* memberName, uint32_t flags,
                                          HostFileInfoW* info) {
    HostPath archive;
    if (!(flags & FlagArchiveInMemory) && !archive.FromWide(path) && path)
        return ResultNoMemory;
    return LookUpMember(archive, memberName, flags, WideRecords, info);
}

extern "C" int QUORLEND_CALL GetFileW(const uint16_t* path, intptr_t position, void* destination,
                                      uint32_t flags, QuorlendProgressCallback /*progressCallback*/,
                                      intptr_t /*callbackData*/) {
    HostPath archive;
    if (!(flags & FlagArchiveInMemory) && !archive.FromWide(path) && path)
        return ResultNoMemory;
    return DeliverMember(archive, position, {destination, true}, flags);
}

#endif
