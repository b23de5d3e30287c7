// Archive files for Windows: opened by path, read-only, shared for reading,
// existing only, with the random-access hint; a 32-bit size, absolute seeks
// without a high part, and reads counted by what they delivered.
#include "platform/BackendHooks.h"
#include "platform/Platform.h"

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
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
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
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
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

} // namespace quorlend::platform
