#include "formats/Archive.h"

#include "common/ArchiveFile.h"
#include "common/Check.h"
#include "formats/ArchiveKinds.h"
#include "formats/ExtractionFrame.h"

#include <cstring>
#include <new>
#include <type_traits>

namespace quorlend {
namespace {

// The same member: the same kind, every field of the record, and drawn on
// the same member.
static_assert(std::has_unique_object_representations_v<ArchiveEntry>,
              "an entry has no padding, so equal bytes are equal records");
bool SameMember(const ArchiveIndex& a, const ArchiveIndex& b, uint32_t entryIndex) {
    return a.kind() == b.kind() &&
           std::memcmp(&a.entries()[entryIndex], &b.entries()[entryIndex], sizeof(ArchiveEntry)) ==
               0 &&
           a.DrawnOn(entryIndex) == b.DrawnOn(entryIndex);
}

} // namespace

Result Archive::Open(const char* path, bool* recognised) {
    // Taken before the file is read, so that a change during the read shows
    // at the first extraction.
    IndexedFile file;
    const bool taken = file.Take(path);
    ArchiveIndex fresh;
    bool accepted = false;
    Result result = BuildArchiveIndex(path, fresh, &accepted);
    if (recognised)
        *recognised = accepted;
    // As the plug-in's calls do: a file that no probe recognises, also one
    // that a probe cannot read, is of unknown format.
    if (!accepted)
        return ResultUnknownFormat;
    if (result != ResultOk)
        return result;
    if (!taken)
        return ResultReadError;
    const size_t length = std::strlen(path) + 1;
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length]);
    if (!copy)
        return ResultNoMemory;
    std::memcpy(copy.get(), path, length);
    listed_.TakeFrom(fresh);
    renewed_.Release();
    reindexed_ = false;
    indexedFile_ = file;
    path_ = std::move(copy);
    return ResultOk;
}

const ArchiveKindInfo& Archive::kind() const {
    QUORLEND_CHECK(path_ != nullptr);
    return *listed_.kind();
}

// Indexes the file taken as file; on success the new index serves, with a
// keep of its own: what the old one kept came from the file it described.
Result Archive::Reindex(const IndexedFile& file) {
    ArchiveIndex fresh;
    bool accepted = false;
    const Result result = BuildArchiveIndex(path(), fresh, &accepted);
    if (!accepted)
        return ResultUnknownFormat;
    if (result != ResultOk)
        return result;
    renewed_.TakeFrom(fresh);
    listed_.ReleaseKept();
    reindexed_ = true;
    indexedFile_ = file;
    return ResultOk;
}

Result Archive::ListedMemberGone(uint32_t entryIndex, Result result, MemberProblem* problem) const {
    ArchiveFile file;
    uint32_t size = 0;
    if (file.OpenSized(path(), size) != ResultOk)
        return ReportProblem(problem, MemberProblem::CannotRead, ResultReadError);
    // A file cut short (still being written, say) is told by what reading
    // the member would meet.
    const FileInfo& info = listed_.entries()[entryIndex].info;
    if (info.position > size || info.compsize > size - info.position)
        return ReportProblem(problem, MemberProblem::PastEnd, ResultReadError);
    return ReportProblem(problem, MemberProblem::ArchiveChanged, result);
}

Result Archive::CurrentIndex(uint32_t entryIndex, ArchiveIndex*& current, MemberProblem* problem) {
    QUORLEND_CHECK(path_ != nullptr && entryIndex < listed_.count());
    if (!indexedFile_.StillAt(path())) {
        IndexedFile now;
        if (!now.Take(path()))
            return ReportProblem(problem, MemberProblem::CannotRead, ResultReadError);
        const Result result = Reindex(now);
        if (result != ResultOk)
            return ListedMemberGone(entryIndex, result, problem);
    }
    if (!reindexed_) {
        current = &listed_;
        return ResultOk;
    }
    // Entry indexes count in the listing: the new index serves the member
    // only where it holds the same record, the same base included.
    if (entryIndex >= renewed_.count() || !SameMember(renewed_, listed_, entryIndex))
        return ReportProblem(problem, MemberProblem::ArchiveChanged, ResultUnknownFormat);
    current = &renewed_;
    return ResultOk;
}

Result Archive::Extract(uint32_t entryIndex, const DecodingContext& context, MovableBlock& block,
                        MemberProblem* problem) {
    ExtractionFrame frame(block);
    ArchiveIndex* current = nullptr;
    Result result = CurrentIndex(entryIndex, current, problem);
    if (result == ResultOk)
        result = frame.Produce(path(), *current, entryIndex, context, problem);
    return frame.Finish(result);
}

Result Archive::Extract(uint32_t entryIndex, const DecodingContext& context, MovableBlock& block,
                        DiffPaintMask& paintMask, MemberProblem* problem) {
    paintMask.Clear();
    DecodingContext withMask = context;
    withMask.paintMask = &paintMask;
    Result result = Extract(entryIndex, withMask, block, problem);
    if (result != ResultOk)
        paintMask.Clear();
    return result;
}

Result Archive::Classify(uint32_t entryIndex, MemberType& type, MemberProblem* problem) {
    ArchiveIndex* current = nullptr;
    const Result checked = CurrentIndex(entryIndex, current, problem);
    if (checked != ResultOk)
        return checked;
    ArchiveFile file;
    if (file.Open(path()) != ResultOk)
        return ReportProblem(problem, MemberProblem::CannotRead, ResultReadError);
    const ArchiveEntry& entry = current->entries()[entryIndex];
    Result result = current->kind()->classify(file, entry, type);
    if (result != ResultOk)
        ReportProblem(problem, ReadProblem(file, entry.info.position, entry.info.compsize), result);
    return result;
}

} // namespace quorlend
