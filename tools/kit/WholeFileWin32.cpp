#include "tools/kit/WholeFile.h"

#include "platform/Platform.h"
#include "platform/win32/WidePaths.h"
#include "tools/kit/FileNaming.h"
#include "tools/kit/ToolSystem.h"

#include <windows.h>

namespace quorlend::tool {
namespace {

class OpenFile {
public:
    explicit OpenFile(HANDLE handle) : handle_(handle) {}
    ~OpenFile() {
        if (ok())
            CloseHandle(handle_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

} // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    platform::WidePath wide(path.c_str());
    if (!wide.get()) {
        why = "cannot read " + path + ": the name is no Unicode text";
        return false;
    }
    // Shared for writing too, as a file another program holds open reads
    // on Linux.
    OpenFile file(CreateFileW(wide.get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size;
    if (!file.ok() || !GetFileSizeEx(file.get(), &size)) {
        why = "cannot read " + path + ": " + LastErrorText();
        return false;
    }
    if (uint64_t(size.QuadPart) > 0xFFFFFFFFu) {
        why = "larger than an archive can hold";
        return false;
    }
    bytes.resize(size_t(size.QuadPart));
    // Up to the end the file has now: it may have shrunk since its size was taken.
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        if (!ReadFile(file.get(), bytes.data() + done, DWORD(bytes.size() - done), &got, nullptr)) {
            why = "cannot read " + path + ": " + LastErrorText();
            return false;
        }
        if (got == 0)
            break;
        done += got;
    }
    bytes.resize(done);
    return true;
}

bool WriteWholeFile(const std::string& path, const uint8_t* bytes, uint32_t size,
                    std::string& why) {
    const PathParts parts = SplitPath(path);
    if (parts.name.empty() || parts.name == "." || parts.name == "..") {
        why = "not a file name";
        return false;
    }
    SetLastError(ERROR_SUCCESS);
    if (!platform::WriteFileIntoFolder(parts.folder.c_str(), parts.name.c_str(), bytes, size)) {
        why = GetLastError() != ERROR_SUCCESS ? LastErrorText()
                                              : "the path cannot be made a Windows path";
        return false;
    }
    return true;
}

} // namespace quorlend::tool
