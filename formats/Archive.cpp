#include "formats/Archive.h"

#include "common/ArchiveFile.h"
#include "common/Check.h"
#include "formats/ArchiveKinds.h"
#include "formats/MemberProduction.h"

#include <cstring>
#include <new>

namespace quorlend {

Result Archive::Open(const char* path, bool* recognised) {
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
    const size_t length = std::strlen(path) + 1;
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length]);
    if (!copy)
        return ResultNoMemory;
    std::memcpy(copy.get(), path, length);
    index_.TakeFrom(fresh);
    path_ = std::move(copy);
    return ResultOk;
}

const ArchiveKindInfo& Archive::kind() const {
    QUORLEND_CHECK(path_ != nullptr);
    return KindInfo(index_.kind());
}

// The identity is taken before the file is read, so that a change during an
// extraction shows at the next one.
void Archive::CheckKeptFile() {
    if (index_.kind() != ArchiveKind::Smssm)
        return;
    platform::FileIdentity now;
    const bool known = platform::QueryFileIdentity(path(), now);
    if (!known || !lastExtractedKnown_ || !platform::SameFileIdentity(now, lastExtracted_))
        index_.chainKeep().Release();
    lastExtracted_ = now;
    lastExtractedKnown_ = known;
}

Result Archive::Extract(uint32_t entryIndex, const DecodingContext& context, MovableBlock& block,
                        MemberProblem* problem) {
    CheckKeptFile();
    ArchiveFile file;
    Result result = ProduceMember(path(), index_, entryIndex, context, file, block, problem);
    file.Close();
    block.UnlockFully();
    if (result != ResultOk)
        block.Free();
    return result;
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

Result Archive::Classify(uint32_t entryIndex, MemberType& type, MemberProblem* problem) const {
    QUORLEND_CHECK(entryIndex < index_.count());
    ArchiveFile file;
    if (file.Open(path()) != ResultOk)
        return ReportProblem(problem, MemberProblem::CannotRead, ResultReadError);
    const FileInfo& info = index_.entries()[entryIndex].info;
    Result result = ClassifyMember(file, index_.entries()[entryIndex], type);
    if (result != ResultOk)
        ReportProblem(problem, ReadProblem(file, info.position, info.compsize), result);
    return result;
}

} // namespace quorlend
