// The one extraction frame: cache check, lookup by position, the member's
// production, and the cleanup in its fixed order.
#include "common/ArchiveFile.h"
#include "common/MovableBlock.h"
#include "formats/MemberProduction.h"
#include "plugin/ArchiveCache.h"
#include "plugin/MemberAccess.h"
#include "plugin/Settings.h"

namespace quorlend {

Result ExtractMember(const PathChar* path, uint32_t position, platform::MemoryHandle* memberHandle,
                     FileInfo* record) {
    CacheSession session(path);
    MovableBlock block;
    ArchiveFile file;

    Result result = session.Use(path);
    uint32_t index = 0;
    if (result == ResultOk && !FindEntryAt(session.index(), position, index))
        result = ResultUnknownFormat;
    if (result == ResultOk) {
        // The kind of the index in use decides the step, whatever a probe
        // said of the file while this call waited for the lock. The colour is read
        // once, so one extraction sees one colour even when the dialog
        // changes it meanwhile.
        const DecodingContext context{BackgroundColor.load()};
        result = ProduceMember(path, session.index(), index, context, file, block);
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
