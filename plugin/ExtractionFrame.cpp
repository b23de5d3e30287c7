// The one extraction frame: cache check, lookup by position, the member block,
// the archive file, the kind's own step, and the cleanup in its fixed order.
#include "common/ArchiveFile.h"
#include "common/Check.h"
#include "common/MovableBlock.h"
#include "formats/ArchiveKinds.h"
#include "plugin/ArchiveCache.h"
#include "plugin/MemberAccess.h"
#include "plugin/Settings.h"

namespace quorlend {

Result ExtractMember(const PathChar* path, uint32_t position, platform::MemoryHandle* memberHandle,
                     FileInfo* record) {
    CacheSession session;
    MovableBlock block;
    ArchiveFile file;

    Result result = session.Use(path);
    uint32_t index = 0;
    if (result == ResultOk) {
        result = ResultUnknownFormat;
        for (; index < session.entryCount(); ++index)
            if (session.entries()[index].info.position == position) {
                result = ResultOk;
                break;
            }
    }
    // The kind of the index in use decides the step, whatever a probe said
    // of the file before the lock was taken.
    const ArchiveKindInfo* kind = nullptr;
    if (result == ResultOk)
        kind = &KindInfo(session.entries()[index].kind);
    if (result == ResultOk && kind->frameMakesBlock) {
        result = ResultNoMemory;
        if (block.Allocate(session.entries()[index].info.filesize, false) && block.Lock())
            result = ResultOk;
    }
    if (result == ResultOk)
        result = file.Open(path);
    if (result == ResultOk) {
        // The colour is read once, so one extraction sees one colour even
        // when the dialog changes it meanwhile.
        const DecodingContext context{BackgroundColor.load()};
        const MemberSource source{file, session.entries(), session.entryCount(), index, context};
        result = kind->produce(source, block);
        QUORLEND_CHECK(result != ResultOk || block);
    }

    if (result == ResultOk && record)
        *record = session.entries()[index].info;

    // Cleanup order: the lock, the file, the block's lock count, then the
    // block is handed over or freed.
    session.Leave();
    file.Close();
    block.UnlockFully();
    if (result == ResultOk)
        *memberHandle = block.TakeHandle();
    return result;
}

} // namespace quorlend
