/*
 * Answers listing and name lookup from the cached entries of one archive. Each call opens a
 * CacheSession and reads the entries only after Use succeeds, and the RecordFormat passed in
 * decides record size, layout and name comparison.
 */
#include "plugin/MemberAccess.h"

#include "common/MovableBlock.h"
#include "plugin/ArchiveCache.h"
#include "plugin/TableSizes.h"

#include <cstring>

namespace quorlend {

Result ListArchiveMembers(const PathChar* path, const RecordFormat& format,
                          platform::MemoryHandle* listHandle) {
    CacheSession session(path);
    MovableBlock block;
    Result result = session.Use(path);
    if (result == ResultOk) {
        const uint32_t count = session.entryCount();
        uint32_t listBytes = 0;
        // Preset so that a size past 32 bits, a failed allocation and a failed lock all report it;
        // only a completed fill replaces it.
        result = ResultNoMemory;
        if (ListingBlockBytes(count, format.size, &listBytes) && block.Allocate(listBytes, false)) {
            if (uint8_t* records = block.Lock()) {
                for (uint32_t i = 0; i < count; ++i)
                    format.write(session.entries()[i].info, records + i * format.size);
                // Three records of 428 bytes put this marker at offset 1284 of a 1712-byte block.
                records[count * format.size] = 0; // end marker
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

Result FindMember(const PathChar* path, const void* memberName, bool ignoreCase,
                  const RecordFormat& format, void* record) {
    CacheSession session(path);
    Result result = session.Use(path);
    if (result != ResultOk)
        return result;
    // With duplicate names the lowest index wins; record stays unwritten unless a name matches.
    for (uint32_t i = 0; i < session.entryCount(); ++i) {
        const FileInfo& candidate = session.entries()[i].info;
        if (format.nameMatches(candidate.filename, memberName, ignoreCase)) {
            format.write(candidate, static_cast<uint8_t*>(record));
            return ResultOk;
        }
    }
    return ResultUnknownFormat;
}

} // namespace quorlend
