/*
 * Opens the path for reading and questions the resulting handle, so the answer covers access
 * rights as well as the kind of file. The handle is closed again before the reason is returned.
 */
#include "tools/kit/ReadableFile.h"

#include "platform/win32/WidePaths.h"
#include "tools/kit/ToolSystem.h"

#include <windows.h>

namespace quorlend::tool {

std::string WhyNotReadable(const std::string& path) {
    platform::WidePath wide(path.c_str());
    if (!wide.get())
        return "the name is no Unicode text";
    // Backup semantics: a folder opens too, and is told apart below.
    const HANDLE file = CreateFileW(wide.get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LastErrorText();
    std::string why;
    BY_HANDLE_FILE_INFORMATION information;
    // The folder test comes before the file type, so that a folder gets its own message; pipes and
    // consoles fail the disk test.
    if (!GetFileInformationByHandle(file, &information))
        why = LastErrorText();
    else if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        why = "Is a directory";
    else if (GetFileType(file) != FILE_TYPE_DISK)
        why = "not a regular file";
    CloseHandle(file);
    return why;
}

} // namespace quorlend::tool
