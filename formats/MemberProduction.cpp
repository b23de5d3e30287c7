#include "formats/MemberProduction.h"

#include "common/Check.h"
#include "formats/ArchiveKinds.h"

namespace quorlend {

bool FindEntryAt(const ArchiveIndex& index, uint32_t position, uint32_t& entryIndex) {
    for (uint32_t i = 0; i < index.count(); ++i)
        if (index.entries()[i].info.position == position) {
            entryIndex = i;
            return true;
        }
    return false;
}

Result ProduceMember(const char* path, ArchiveIndex& index, uint32_t entryIndex,
                     const DecodingContext& context, ArchiveFile& file, MovableBlock& block) {
    QUORLEND_CHECK(entryIndex < index.count());
    const ArchiveEntry& entry = index.entries()[entryIndex];
    const ArchiveKindInfo& kind = KindInfo(entry.kind);
    if (kind.frameMakesBlock && !(block.Allocate(entry.info.filesize, false) && block.Lock()))
        return ResultNoMemory;
    if (file.Open(path) != ResultOk)
        return ResultReadError;
    const MemberSource source{file,       index.entries(), index.count(),
                              entryIndex, context,         &index.chainKeep()};
    Result result = kind.produce(source, block);
    QUORLEND_CHECK(result != ResultOk || block);
    return result;
}

} // namespace quorlend
