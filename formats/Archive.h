#pragma once
// An archive opened on its own, outside the plug-in's cache: probe, index,
// entries and the extraction of one member into memory, with the plug-in's
// result codes and exactly the bytes the plug-in delivers. Several can be open
// at once, one per thread; an Archive itself is not shared between threads.
#include "common/IndexedFile.h"
#include "common/MemberProblem.h"
#include "common/MovableBlock.h"
#include "common/Result.h"
#include "formats/ArchiveIndex.h"
#include "formats/ArchiveKindInfo.h"
#include "formats/MemberType.h"
#include "payload/DecodingContext.h"
#include "payload/DiffToBmp.h"

#include <cstdint>
#include <memory>

namespace quorlend {

class Archive {
public:
    // Probes and indexes the file at path; the plug-in's codes for a file it
    // does not know (ResultUnknownFormat), cannot read or cannot index.
    // recognised, when given, says whether a probe accepted the file.
    Result Open(const char* path, bool* recognised = nullptr);

    // The listing: the kind and members that Open found. It stays as it is
    // while the Archive is open, also when the file is replaced behind it,
    // so an entry index always names the member the caller saw listed.
    const ArchiveKindInfo& kind() const;
    const ArchiveEntry* entries() const { return listed_.entries(); }
    uint32_t entryCount() const { return listed_.count(); }
    const char* path() const { return path_ ? path_.get() : ""; }
    // The listed member that member entryIndex is drawn on, as its kind says
    // (ArchiveKindInfo::drawnOn).
    int32_t DrawnOn(uint32_t entryIndex) const { return listed_.DrawnOn(entryIndex); }

    // Member entryIndex as the plug-in's GetFile delivers it to memory. Each
    // call first checks that the file at path is the one last indexed; one
    // replaced or rewritten since is indexed again, as the plug-in's cache
    // does, and the member is then taken from the new index when it holds
    // the member as listed. When it does not, the call fails with
    // ArchiveChanged rather than deliver what now stands at that place. On
    // failure *problem, when given, says why in the archive's terms
    // (formats/ExtractionFrame.h); None on ResultOk.
    Result Extract(uint32_t entryIndex, const DecodingContext& context, MovableBlock& block,
                   MemberProblem* problem = nullptr);
    // The same bytes and result, and for a member delivered as the BMP file
    // of a DIFF image the pixels its copies painted in paintMask; for every
    // other member paintMask is left empty.
    Result Extract(uint32_t entryIndex, const DecodingContext& context, MovableBlock& block,
                   DiffPaintMask& paintMask, MemberProblem* problem = nullptr);

    // Whether the file at path is still the one the listing was read from
    // (the identity rule of common/IndexedFile.h): false once it has been
    // replaced or rewritten, also when an extraction has indexed it again
    // since, and when it cannot be queried. One query, no read.
    bool StillAsListed() const { return !reindexed_ && indexedFile_.StillAt(path()); }

    // What member entryIndex holds, from its first bytes alone, with the same
    // check of the file as Extract. On failure *problem, when given, says why
    // (CannotRead, PastEnd or ArchiveChanged).
    Result Classify(uint32_t entryIndex, MemberType& type, MemberProblem* problem = nullptr);

private:
    // The index that describes the file at path now, indexing it again when
    // it changed; fails when that index lacks member entryIndex as listed.
    Result CurrentIndex(uint32_t entryIndex, ArchiveIndex*& current, MemberProblem* problem);
    Result Reindex(const IndexedFile& file);
    // Why the listed member entryIndex cannot be had from the file now.
    Result ListedMemberGone(uint32_t entryIndex, Result result, MemberProblem* problem) const;

    std::unique_ptr<char[]> path_;
    ArchiveIndex listed_;
    ArchiveIndex renewed_; // the index of the file since it changed; unused until then
    bool reindexed_ = false;
    IndexedFile indexedFile_; // the file the index in use was read from
};

} // namespace quorlend
