// Archive files for Windows: opened by path (WTF-8, see platform/Wtf8.h),
// read-only, shared for reading,
// existing only, with the random-access hint; a 32-bit size, absolute seeks
// without a high part, and reads counted by what they delivered.
#include "platform/BackendHooks.h"
#include "platform/Platform.h"

#include "platform/Wtf8.h"
#include "platform/win32/FolderFile.h"
#include "platform/win32/WidePaths.h"

#include <windows.h>

namespace quorlend::platform {
namespace {

using faults::Operation;

HANDLE HandleOf(FileHandle file) {
    return static_cast<HANDLE>(file);
}

} // namespace

FileHandle OpenArchiveFile(const char* path) {
    if (faults::Inject(Operation::Open) || !path)
        return nullptr;
    // Paths are kept as WTF-8 and opened with the wide call, so that any
    // name the file system holds can be reached.
    WidePath wide(path);
    if (!wide.get())
        return nullptr;
    HANDLE file = CreateFileW(wide.get(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_RANDOM_ACCESS, nullptr);
    // The layer's "not open" is null; CreateFileA's is INVALID_HANDLE_VALUE.
    if (file == INVALID_HANDLE_VALUE || file == nullptr)
        return nullptr;
    faults::CountFile(+1);
    return file;
}

uint32_t ArchiveFileSize(FileHandle file) {
    if (faults::Inject(Operation::SizeQuery))
        return InvalidFileSize;
    static_assert(InvalidFileSize == INVALID_FILE_SIZE, "the same failure value");
    return uint32_t(GetFileSize(HandleOf(file), nullptr));
}

uint32_t SeekArchiveFile(FileHandle file, uint32_t position) {
    if (faults::Inject(Operation::Seek))
        return InvalidFilePosition;
    static_assert(InvalidFilePosition == INVALID_SET_FILE_POINTER, "the same failure value");
    // Without a high part the distance is a signed 32-bit value, so positions
    // from 2 GiB on are refused by the system and come back as the failure value.
    return uint32_t(SetFilePointer(HandleOf(file), LONG(position), nullptr, FILE_BEGIN));
}

uint32_t ReadArchiveFile(FileHandle file, void* buffer, uint32_t count) {
    if (faults::Inject(Operation::Read)) {
        if (!faults::InjectShortRead() || count == 0)
            return 0;
        count -= 1;
    }
    // Only the number of bytes delivered counts; ReadFile's own answer is
    // not consulted.
    DWORD delivered = 0;
    ReadFile(HandleOf(file), buffer, DWORD(count), &delivered, nullptr);
    return uint32_t(delivered);
}

void CloseArchiveFile(FileHandle file) {
    if (!file)
        return;
    CloseHandle(HandleOf(file));
    faults::CountFile(-1);
}

bool QueryFileIdentity(const char* path, FileIdentity& identity) {
    if (faults::Inject(Operation::Identity) || !path)
        return false;
    // One query by path; the volume and file index would need the file
    // opened, and size with both times tell a replaced archive already.
    WidePath wide(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!wide.get() || !GetFileAttributesExW(wide.get(), GetFileExInfoStandard, &data))
        return false;
    identity.size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    identity.writeTime =
        uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    identity.changeTime =
        uint64_t(data.ftCreationTime.dwHighDateTime) << 32 | data.ftCreationTime.dwLowDateTime;
    identity.device = 0;
    identity.fileNumber = 0;
    return true;
}

namespace {

bool StartsWith(const wchar_t* text, const wchar_t* prefix) {
    for (; *prefix != 0; ++text, ++prefix)
        if (*text != *prefix)
            return false;
    return true;
}

} // namespace

// folder\name as a full path in the form the system takes literally
// ("\\?\C:\dir\name", "\\?\UNC\server\share\dir\name"): the folder is
// resolved first (relative parts, "/" and "..", as the ordinary calls would),
// and from there on nothing drops trailing dots or spaces from the name or
// opens a device for it. A folder the system already spells as a device or
// literal path ("\\.\", "\\?\") is kept as it resolves. False when out of
// memory or when the folder cannot be resolved.
bool LiteralPathInFolder(const wchar_t* folder, const wchar_t* name, HeapUnits& path) {
    HeapUnits full;
    const DWORD needed = GetFullPathNameW(folder, 0, nullptr, nullptr);
    if (needed == 0 || !full.Allocate(needed))
        return false;
    const DWORD length = GetFullPathNameW(folder, needed, full.get(), nullptr);
    if (length == 0 || length >= needed)
        return false;
    const wchar_t* rest = full.get();
    const wchar_t* prefix = L"";
    if (StartsWith(rest, L"\\\\?\\") || StartsWith(rest, L"\\\\.\\")) {
        // already literal, or a device path
    } else if (StartsWith(rest, L"\\\\")) {
        prefix = L"\\\\?\\UNC\\";
        rest += 2;
    } else if (rest[0] != 0 && rest[1] == L':') {
        prefix = L"\\\\?\\";
    }
    const uint32_t prefixLength = uint32_t(lstrlenW(prefix));
    const uint32_t restLength = uint32_t(lstrlenW(rest));
    const uint32_t nameLength = uint32_t(lstrlenW(name));
    const bool separator = restLength == 0 || rest[restLength - 1] != L'\\';
    // restLength < needed, and a name is short: the sum cannot wrap.
    if (nameLength > 0xFFFF || !path.Allocate(prefixLength + restLength + nameLength + 2))
        return false;
    wchar_t* out = path.get();
    CopyMemory(out, prefix, prefixLength * sizeof(wchar_t));
    out += prefixLength;
    CopyMemory(out, rest, restLength * sizeof(wchar_t));
    out += restLength;
    if (separator)
        *out++ = L'\\';
    CopyMemory(out, name, (nameLength + 1) * sizeof(wchar_t));
    return true;
}

namespace {

class BytesFiller final : public FolderFileFiller {
public:
    BytesFiller(const void* bytes, uint32_t size) : bytes_(bytes), size_(size) {}
    bool Fill(HANDLE file) override {
        DWORD wrote = 0;
        return size_ == 0 || (WriteFile(file, bytes_, size_, &wrote, nullptr) && wrote == size_);
    }

private:
    const void* bytes_;
    uint32_t size_;
};

} // namespace

bool WriteFileIntoFolder(const char* folder, const char* name, const void* bytes, uint32_t size) {
    BytesFiller filler(bytes, size);
    return WriteFileIntoFolderWith(folder, name, filler, false);
}

bool WriteFileIntoFolderWith(const char* folder, const char* name, FolderFileFiller& filler,
                             bool durable) {
    static volatile LONG serial = 0;
    if (!folder || !name || folder[0] == 0)
        return false;
    wchar_t temporaryName[64];
    wsprintfW(temporaryName, L".quorlend-%lu-%lu.tmp", GetCurrentProcessId(),
              static_cast<unsigned long>(InterlockedIncrement(&serial)));
    WidePath wideFolder(folder), wideName(name);
    HeapUnits temporary, final;
    if (!wideFolder.get() || !wideName.get() ||
        !LiteralPathInFolder(wideFolder.get(), temporaryName, temporary) ||
        !LiteralPathInFolder(wideFolder.get(), wideName.get(), final))
        return false;
    HANDLE file = CreateFileW(temporary.get(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool filled = filler.Fill(file) && (!durable || FlushFileBuffers(file));
    DWORD error = GetLastError();
    const bool closed = CloseHandle(file);
    if (!filled)
        SetLastError(error); // why the filling stopped, not what the close said
    const bool complete = filled && closed && filler.Confirm();
    const bool written =
        complete && MoveFileExW(temporary.get(), final.get(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!written) {
        error = GetLastError(); // the caller's reason, not the clean-up's
        DeleteFileW(temporary.get());
        SetLastError(error);
    }
    return written;
}

} // namespace quorlend::platform
