#include "plugin/MemberAccess.h"

#include "common/MovableBlock.h"
#include "plugin/ArchiveCache.h"
#include "plugin/TableSizes.h"

#include <cstring>

namespace quorlend {
namespace {

constexpr uint32_t RecordSize = sizeof(FileInfo);

char FoldAsciiCase(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

} // namespace

bool MemberNameMatches(const char* filename, const char* memberName, bool ignoreCase) {
    // The stored name is always terminated within its field, so the walk
    // stops there at the latest.
    for (uint32_t i = 0;; ++i) {
        char a = filename[i];
        char b = memberName[i];
        if (ignoreCase ? FoldAsciiCase(a) != FoldAsciiCase(b) : a != b)
            return false;
        if (a == '\0')
            return true;
    }
}

Result ListArchiveMembers(const PathChar* path, platform::MemoryHandle* listHandle) {
    CacheSession session;
    MovableBlock block;
    Result result = session.Use(path);
    if (result == ResultOk) {
        const uint32_t count = session.entryCount();
        uint32_t listBytes = 0;
        result = ResultNoMemory;
        if (ListingBlockBytes(count, &listBytes) && block.Allocate(listBytes, false)) {
            if (uint8_t* records = block.Lock()) {
                for (uint32_t i = 0; i < count; ++i)
                    std::memcpy(records + i * RecordSize, &session.entries()[i].info, RecordSize);
                records[count * RecordSize] = 0; // end marker
                result = ResultOk;
            }
        }
    }
    session.Leave();
    block.UnlockFully();
    if (result == ResultOk)
        *listHandle = block.TakeHandle();
    return result;
}

Result FindMember(const PathChar* path, const char* memberName, bool ignoreCase, FileInfo* info) {
    CacheSession session;
    Result result = session.Use(path);
    if (result != ResultOk)
        return result;
    for (uint32_t i = 0; i < session.entryCount(); ++i) {
        const FileInfo& candidate = session.entries()[i].info;
        if (MemberNameMatches(candidate.filename, memberName, ignoreCase)) {
            std::memcpy(info, &candidate, sizeof candidate);
            return ResultOk;
        }
    }
    return ResultUnknownFormat;
}

} // namespace quorlend
