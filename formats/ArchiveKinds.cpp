/*
 * Runs the probe chain over the table of kinds and holds steps that kinds share. The path forms
 * open and size the file, then hand the probes one window that reads through it; the window form
 * walks ArchiveKinds in order.
 */
#include "formats/ArchiveKinds.h"

namespace quorlend {

bool MembersStandAlone::NoState(uint32_t /*count*/, uint32_t* bytes) {
    *bytes = 0;
    return true;
}

int32_t MembersStandAlone::DrawnOnNothing(const KindState* /*state*/, uint32_t /*entryIndex*/) {
    return 0;
}

Result MakeListedSizeBlock(const MemberSource& source, MovableBlock& block) {
    const FileInfo& info = source.info();
    // The lock taken here is left on for the step to write through; ExtractionFrame::Finish undoes
    // it.
    if (block.Allocate(info.filesize, false) && block.Lock())
        return ResultOk;
    // The result is ResultNoMemory in all three cases, so only the problem tells them apart:
    // filesize 0 with compsize 50 is TooLarge.
    MemberProblem why = MemberProblem::NoMemory;
    if (info.filesize == 0)
        why = info.compsize == 0 ? MemberProblem::Empty : MemberProblem::TooLarge;
    return ReportProblem(&source.problem, why, ResultNoMemory);
}

Result ProbeByPath(const char* path, ProbeFn probe, uint32_t* count) {
    ArchiveFile file;
    uint32_t fileSize = 0;
    if (file.OpenSized(path, fileSize) != ResultOk)
        return ResultReadError;
    FileWindow window(file, fileSize);
    return probe(window, count);
}

Result ProbeArchive(const char* path, uint32_t* count, const ArchiveKindInfo** kind) {
    // A file that cannot be opened or sized is one that every probe, opening
    // it on its own, would decline with a read error.
    ArchiveFile file;
    uint32_t fileSize = 0;
    if (file.OpenSized(path, fileSize) != ResultOk)
        return ResultReadError;
    FileWindow window(file, fileSize);
    return ProbeArchive(window, count, kind);
}

bool IsKnownArchive(const char* path) {
    const ArchiveKindInfo* kind = nullptr;
    return ProbeArchive(path, nullptr, &kind) == ResultOk;
}

Result ProbeArchive(FileWindow& window, uint32_t* count, const ArchiveKindInfo** kind) {
    Result result = ResultUnknownFormat;
    for (const ArchiveKindInfo& candidate : ArchiveKinds) {
        // A read error does not end the chain: if an early probe cannot read and the last one
        // answers ResultUnknownFormat, that is the result.
        result = candidate.probe(window, count);
        if (result == ResultOk) {
            *kind = &candidate;
            return ResultOk;
        }
    }
    return result;
}

} // namespace quorlend
