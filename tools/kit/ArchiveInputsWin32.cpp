/*
 * Turns the paths given into a flat list of files, using the Win32 search calls. Paths are held as
 * 8-bit text and widened only for the system; names found are turned back by Wtf8Of. Scan collects
 * and sorts a folder's entries, lists its files and then calls itself for the subfolders, all
 * levels appending to the same ArchiveInputs. A folder that cannot be read sets `failed`, and the
 * scan goes on with the others.
 */
#include "tools/kit/ArchiveInputs.h"

#include "platform/win32/WidePaths.h"
#include "tools/kit/ShownText.h"
#include "tools/kit/ToolSystem.h"

#include <algorithm>
#include <windows.h>

namespace quorlend::tool {
namespace {

// Closes the search on every way out.
class FolderSearch {
public:
    // Opening the search already fills `found` with the first entry, so the caller must use it
    // before asking for the next.
    FolderSearch(const wchar_t* pattern, WIN32_FIND_DATAW& found)
        : handle_(FindFirstFileExW(pattern, FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                   0)) {}
    // A copy would close the same handle a second time.
    FolderSearch(const FolderSearch&) = delete;
    FolderSearch& operator=(const FolderSearch&) = delete;
    ~FolderSearch() {
        if (handle_ != INVALID_HANDLE_VALUE)
            FindClose(handle_);
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

std::string Wtf8Of(const wchar_t* wide) {
    const uint32_t count = uint32_t(lstrlenW(wide));
    // One UTF-16 unit needs at most 3 bytes, and a surrogate pair takes 4 for its two units, so 5
    // units get a buffer of 16 with the spare byte. The text is then cut to the length the encoder
    // returns.
    std::string text(size_t(count) * 3 + 1, '\0');
    text.resize(platform::EncodeWtf8(reinterpret_cast<const uint16_t*>(wide), count, &text[0],
                                     uint32_t(text.size())));
    return text;
}

struct Found {
    std::string name;
    DWORD attributes;
    uint64_t size;
};

void Scan(const std::string& folder, bool recursive, Reporter& reporter, ArchiveInputs& inputs) {
    auto cannot = [&] {
        reporter.Problem("cannot open " + QuotedText(folder) + ": " + LastErrorText());
        inputs.failed = true;
    };
    platform::WidePath wide(folder.c_str());
    platform::HeapUnits pattern;
    if (!wide.get() || !platform::LiteralPathInFolder(wide.get(), L"*", pattern))
        return cannot();
    std::vector<Found> entries;
    {
        WIN32_FIND_DATAW found;
        FolderSearch search(pattern.get(), found);
        if (search.get() == INVALID_HANDLE_VALUE) {
            if (GetLastError() != ERROR_FILE_NOT_FOUND) // an empty drive root has no "."
                cannot();
            return;
        }
        // The test comes last because the first entry is there before any call of FindNextFileW.
        do {
            const std::string name = Wtf8Of(found.cFileName);
            if (name != "." && name != "..")
                entries.push_back({name, found.dwFileAttributes,
                                   uint64_t(found.nFileSizeHigh) << 32 | found.nFileSizeLow});
        } while (FindNextFileW(search.get(), &found));
    }
    // In the order of the names' bytes, as on Linux.
    std::sort(entries.begin(), entries.end(),
              [](const Found& a, const Found& b) { return a.name < b.name; });
    // The separator the folder's own name uses, "/" when it has none: the
    // paths the tool names read as the user wrote them.
    const bool separated = folder.empty() || IsPathSeparator(folder.back());
    // "C:\data" is continued with a backslash, "C:/data" and plain "data" with "/".
    const bool backslashes =
        folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
    const std::string prefix = separated ? folder : folder + (backslashes ? "\\" : "/");
    std::vector<std::string> subfolders;
    for (const Found& entry : entries) {
        const std::string path = prefix + entry.name;
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A junction or a link to a folder is never entered.
            if (recursive && !(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT))
                subfolders.push_back(path);
            continue;
        }
        inputs.files.push_back({path, true, entry.size});
    }
    // The search handle was closed at the end of its block, so deep trees do not hold one open for
    // each level.
    for (const std::string& subfolder : subfolders)
        Scan(subfolder, recursive, reporter, inputs);
}

} // namespace

ArchiveInputs FindArchiveInputs(const std::vector<std::string>& paths, bool recursive,
                                Reporter& reporter) {
    ArchiveInputs inputs;
    for (const std::string& path : paths) {
        platform::WidePath wide(path.c_str());
        WIN32_FILE_ATTRIBUTE_DATA data;
        const bool known =
            wide.get() && GetFileAttributesExW(wide.get(), GetFileExInfoStandard, &data);
        // A junction the user names is scanned, since links are turned away only when Scan meets
        // them inside a folder.
        if (known && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            inputs.anyFolder = true;
            Scan(path, recursive, reporter, inputs);
        } else {
            // Opening it says why it cannot be read, if it cannot.
            const uint64_t size =
                known ? uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow : 0;
            inputs.files.push_back({path, false, size});
        }
    }
    return inputs;
}

} // namespace quorlend::tool
