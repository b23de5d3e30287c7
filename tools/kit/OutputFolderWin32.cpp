/*
 * Holds a Windows folder by its handle together with its literal path, and both are set, moved and
 * replaced together. The openers resolve a name to a literal path, open the folder there, check
 * what was opened, and only then replace what the object held, so a failure changes nothing.
 * Subfolders and files are reached through the stored path, while the open handle keeps that path
 * naming the same folder.
 */
#include "tools/kit/OutputFolder.h"

#include "platform/Platform.h"
#include "platform/win32/WidePaths.h"
#include "tools/kit/ToolSystem.h"

#include <utility>
#include <windows.h>

namespace quorlend::tool {
namespace {

// The WTF-8 form of a wide path.
std::string Wtf8Of(const wchar_t* wide) {
    const auto* units = reinterpret_cast<const uint16_t*>(wide);
    const uint32_t count = uint32_t(lstrlenW(wide));
    // A UTF-16 unit takes at most three bytes in WTF-8 (a surrogate pair takes four for its two),
    // so 100 units get a buffer of 301 bytes, cut afterwards to the length written.
    std::string text(size_t(count) * 3 + 1, '\0');
    const uint32_t length = platform::EncodeWtf8(units, count, &text[0], uint32_t(text.size()));
    text.resize(length);
    return text;
}

// Makes every folder of the literal path that is missing, parents first.
// Components that exist already, or that no call can make (the drive, a
// share), are passed over; whether the whole path became a folder is told
// when it is opened.
void MakeFolders(wchar_t* literal) {
    const uint32_t length = uint32_t(lstrlenW(literal));
    // The path is ended at each backslash in turn and then at its full length: "\\?\C:\a\b" is
    // tried as "\\?\C:", "\\?\C:\a" and "\\?\C:\a\b".
    for (uint32_t i = 4; i <= length; ++i) { // after "\\?\"
        if (i < length && literal[i] != L'\\')
            continue;
        const wchar_t kept = literal[i];
        literal[i] = 0;
        CreateDirectoryW(literal, nullptr);
        // The separator goes back before the next round, which needs the longer path; at i ==
        // length it is the terminator that is put back.
        literal[i] = kept;
    }
}

enum class Links { Followed, Refused };

// Opens the folder at the literal path; "" or the reason.
std::string OpenFolder(const wchar_t* literal, Links links, HANDLE& handle) {
    // CreateFileW opens a folder only with backup semantics. With Links::Refused the reparse point
    // itself is opened instead of its target, so that its attribute can be seen below.
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (links == Links::Refused ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const HANDLE folder =
        CreateFileW(literal, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return LastErrorText();
    BY_HANDLE_FILE_INFORMATION information;
    std::string why;
    // The checks ask the open handle, not the path, so they describe the very folder that is kept.
    if (!GetFileInformationByHandle(folder, &information))
        why = LastErrorText();
    else if (links == Links::Refused &&
             (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        why = "it is a link or junction, which extraction does not follow";
    else if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        why = "Not a directory";
    // The handle passes to the caller only when no check objected; otherwise it is closed here and
    // the caller's variable stays as it was.
    if (!why.empty()) {
        CloseHandle(folder);
        return why;
    }
    handle = folder;
    return "";
}

} // namespace

OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
    if (this != &other) {
        if (handle_)
            CloseHandle(handle_);
        // The source is left with a null handle, so its destructor closes nothing.
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

OutputFolder::~OutputFolder() {
    if (handle_)
        CloseHandle(handle_);
}

std::string OutputFolder::OpenChosen(const std::string& path) {
    platform::WidePath wide(path.c_str());
    platform::HeapUnits literal;
    if (!wide.get() || !platform::LiteralPathInFolder(wide.get(), L"", literal))
        return "the folder's name cannot be resolved";
    // MakeFolders reports nothing; a folder it could not make shows up as a failure of the open
    // that follows.
    MakeFolders(literal.get());
    return OpenExisting(path);
}

std::string OutputFolder::OpenExisting(const std::string& path) {
    platform::WidePath wide(path.c_str());
    platform::HeapUnits literal;
    if (!wide.get() || !platform::LiteralPathInFolder(wide.get(), L"", literal))
        return "the folder's name cannot be resolved";
    HANDLE handle = nullptr;
    const std::string why = OpenFolder(literal.get(), Links::Followed, handle);
    if (!why.empty())
        return why;
    *this = OutputFolder();
    handle_ = handle;
    // The resolved path is kept, not the text the user gave, because OpenInside and WriteFile
    // build on it later.
    path_ = Wtf8Of(literal.get());
    return "";
}

std::string OutputFolder::OpenInside(const OutputFolder& parent, const std::string& name) {
    platform::WidePath folder(parent.path_.c_str()), wideName(name.c_str());
    platform::HeapUnits literal;
    if (!folder.get() || !wideName.get() ||
        !platform::LiteralPathInFolder(folder.get(), wideName.get(), literal))
        return "the folder's name cannot be resolved";
    // An existing file or junction also gives ERROR_ALREADY_EXISTS, so this only settles that
    // something has the name; OpenFolder then refuses what is no real folder.
    if (!CreateDirectoryW(literal.get(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return LastErrorText();
    HANDLE handle = nullptr;
    const std::string why = OpenFolder(literal.get(), Links::Refused, handle);
    if (!why.empty())
        return why;
    *this = OutputFolder();
    handle_ = handle;
    path_ = Wtf8Of(literal.get());
    return "";
}

std::string OutputFolder::WriteFile(const std::string& name, const uint8_t* data,
                                    uint32_t size) const {
    // Under a temporary name, then moved over whatever had the name (a link
    // is replaced, not followed), by the literal path: the module's writer.
    if (!platform::WriteFileIntoFolder(path_.c_str(), name.c_str(), data, size))
        return LastErrorText();
    return "";
}

} // namespace quorlend::tool
