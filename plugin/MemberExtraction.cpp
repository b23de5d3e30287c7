// The plug-in's extraction: cache check, lookup by position, then the
// member's production in the one extraction frame, under the cache lock;
// the lock is left before the frame releases the file and the block.
#include "common/MovableBlock.h"
#include "formats/ExtractionFrame.h"
#include "plugin/ArchiveCache.h"
#include "plugin/MemberAccess.h"
#include "plugin/Settings.h"

namespace quorlend {

Result ExtractMember(const PathChar* path, uint32_t position, platform::MemoryHandle* memberHandle,
                     FileInfo* record) {
    CacheSession session(path);
    MovableBlock block;
    ExtractionFrame frame(block);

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
        result = frame.Produce(path, session.index(), index, context);
    }

    if (result == ResultOk && record)
        *record = session.entries()[index].info;

    // Cleanup order: the lock, then the frame's file and the block's lock
    // count; then the block is handed over (or was freed).
    session.Leave();
    result = frame.Finish(result);
    if (result == ResultOk)
        *memberHandle = block.TakeHandle();
    return result;
}

} // namespace quorlend
