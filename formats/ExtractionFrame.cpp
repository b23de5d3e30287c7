/*
 * Carries one member's extraction: Produce opens the archive and has the kind's step make the
 * block, and Finish, given the result, closes the file and keeps or frees the block. Both work on
 * the frame's own file_ and block_.
 */
#include "formats/ExtractionFrame.h"

#include "common/Check.h"

namespace quorlend {

bool FindEntryAt(const ArchiveIndex& index, uint32_t position, uint32_t& entryIndex) {
    // When entries share a position the lowest index wins.
    for (uint32_t i = 0; i < index.count(); ++i)
        if (index.entries()[i].info.position == position) {
            entryIndex = i;
            return true;
        }
    return false;
}

Result ExtractionFrame::Produce(const char* path, ArchiveIndex& index, uint32_t entryIndex,
                                const DecodingContext& context, MemberProblem* problem) {
    QUORLEND_CHECK(index.kind() != nullptr && entryIndex < index.count());
    MemberProblem unasked = MemberProblem::None;
    // The step reports through a reference, so it needs a target even when the caller passes null.
    MemberProblem& why = problem ? *problem : unasked;
    why = MemberProblem::None;
    if (file_.Open(path) != ResultOk)
        return ReportProblem(&why, MemberProblem::CannotRead, ResultReadError);
    const MemberSource source{
        file_, index.entries(), index.count(), entryIndex, context, index.state(), why};
    Result result = index.kind()->produce(source, block_);
    QUORLEND_CHECK(result != ResultOk || block_);
    // Clears anything the step noted before it succeeded.
    if (result == ResultOk)
        why = MemberProblem::None;
    return result;
}

Result ExtractionFrame::Finish(Result result) {
    file_.Close();
    // The step may leave the block locked or not.
    block_.UnlockFully();
    if (result != ResultOk)
        block_.Free();
    return result;
}

} // namespace quorlend
