#include "plugin/MemberFile.h"

#include "common/FileInfo.h"
#include "common/MovableBlock.h"
#include "common/SafeName.h"
#include "plugin/HostPath.h"
#include "plugin/MemberAccess.h"

#if defined(_WIN32)
#include "platform/TextCodes.h"
#include "platform/Wtf8.h"
#endif

namespace quorlend {
namespace {

// The member's file name as the host's listing spells it, made safe, in the
// form the platform's file calls take (WTF-8 on Windows).
// The rule adds at most two units to a name.
constexpr uint32_t SafeUnits = FileInfoNameLength + 3;
constexpr uint32_t NameCapacity = 3 * (SafeUnits - 1) + 1;

void FileNameOf(const FileInfo& record, bool wide, char (&name)[NameCapacity]) {
#if defined(_WIN32)
    uint16_t units[FileInfoNameLength + 1];
    if (wide) {
        platform::Cp932NameToUtf16(record.filename, units, FileInfoNameLength);
    } else if (platform::AnsiPathToUtf16(record.filename, units, FileInfoNameLength) ==
               0xFFFFFFFF) {
        units[0] = 0;
    }
    uint16_t safe[SafeUnits];
    uint32_t length = MakeSafeName(units, record.position, safe, SafeUnits);
    platform::EncodeWtf8(safe, length, name, NameCapacity);
#else
    (void)wide;
    MakeSafeName(record.filename, record.position, name, NameCapacity);
#endif
}

// An empty folder, or one of spaces only, names no folder: Windows would take
// it for the current folder or the root of the current drive.
bool IsBlank(const PathChar* folder) {
    for (; *folder != 0; ++folder)
        if (*folder != ' ')
            return false;
    return true;
}

} // namespace

Result WriteMemberFile(const PathChar* path, uint32_t position, const void* folder, bool wide) {
    platform::MemoryHandle handle = nullptr;
    FileInfo record;
    Result result = ExtractMember(path, position, &handle, &record);
    if (result != ResultOk)
        return result;
    MovableBlock block;
    block.Adopt(handle);

    HostPath folderPath;
#if defined(_WIN32)
    bool held = wide ? folderPath.FromWide(static_cast<const uint16_t*>(folder))
                     : folderPath.FromAnsi(static_cast<const char*>(folder));
#else
    bool held = !wide && folderPath.FromAnsi(static_cast<const char*>(folder));
#endif
    if (!held)
        return folder ? ResultNoMemory : ResultWriteError;
    if (IsBlank(folderPath.get()))
        return ResultWriteError;
    char name[NameCapacity];
    FileNameOf(record, wide, name);
    const uint8_t* bytes = block.Lock();
    if (!bytes && block.size() != 0)
        return ResultNoMemory;
    if (!platform::WriteFileIntoFolder(folderPath.get(), name, bytes, block.size()))
        return ResultWriteError;
    return ResultOk;
}

} // namespace quorlend
