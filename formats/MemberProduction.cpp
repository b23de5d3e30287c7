#include "formats/MemberProduction.h"

#include "common/Check.h"
#include "formats/ArchiveKinds.h"

namespace quorlend {
namespace {

// Why the frame has no block of the member's filesize. A size of 0 cannot be
// had as a block: a member that stores nothing either is empty, and one that
// stores bytes but is delivered at 0 has a size that wrapped (an SMSSM
// picture whose BMP file would pass 4 GiB).
MemberProblem FrameBlockProblem(const FileInfo& info) {
    if (info.filesize != 0)
        return MemberProblem::NoMemory;
    return info.compsize == 0 ? MemberProblem::Empty : MemberProblem::TooLarge;
}

} // namespace

bool FindEntryAt(const ArchiveIndex& index, uint32_t position, uint32_t& entryIndex) {
    for (uint32_t i = 0; i < index.count(); ++i)
        if (index.entries()[i].info.position == position) {
            entryIndex = i;
            return true;
        }
    return false;
}

Result ProduceMember(const char* path, ArchiveIndex& index, uint32_t entryIndex,
                     const DecodingContext& context, ArchiveFile& file, MovableBlock& block,
                     MemberProblem* problem) {
    QUORLEND_CHECK(entryIndex < index.count());
    MemberProblem unasked = MemberProblem::None;
    MemberProblem& why = problem ? *problem : unasked;
    why = MemberProblem::None;
    const ArchiveEntry& entry = index.entries()[entryIndex];
    const ArchiveKindInfo& kind = KindInfo(entry.kind);
    if (kind.frameMakesBlock && !(block.Allocate(entry.info.filesize, false) && block.Lock()))
        return ReportProblem(&why, FrameBlockProblem(entry.info), ResultNoMemory);
    if (file.Open(path) != ResultOk)
        return ReportProblem(&why, MemberProblem::CannotRead, ResultReadError);
    SmssmChainKeep* keep = kind.keepsBetweenExtractions ? &index.chainKeep() : nullptr;
    const MemberSource source{file, index.entries(), index.count(), entryIndex, context, keep, why};
    Result result = kind.produce(source, block);
    QUORLEND_CHECK(result != ResultOk || block);
    if (result == ResultOk)
        why = MemberProblem::None;
    return result;
}

} // namespace quorlend
