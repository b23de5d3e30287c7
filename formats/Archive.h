#pragma once
// An archive opened on its own, outside the plug-in's cache: probe, index,
// entries and the extraction of one member into memory, with the plug-in's
// result codes and exactly the bytes the plug-in delivers. Several can be open
// at once, one per thread; an Archive itself is not shared between threads.
#include "common/MemberProblem.h"
#include "common/MovableBlock.h"
#include "common/Result.h"
#include "formats/ArchiveIndex.h"
#include "formats/ArchiveKindInfo.h"
#include "formats/MemberType.h"
#include "payload/DecodingContext.h"
#include "payload/DiffToBmp.h"
#include "platform/Platform.h"

#include <cstdint>
#include <memory>

namespace quorlend {

class Archive {
public:
    // Probes and indexes the file at path; the plug-in's codes for a file it
    // does not know (ResultUnknownFormat), cannot read or cannot index.
    // recognised, when given, says whether a probe accepted the file.
    Result Open(const char* path, bool* recognised = nullptr);

    const ArchiveKindInfo& kind() const;
    const ArchiveEntry* entries() const { return index_.entries(); }
    uint32_t entryCount() const { return index_.count(); }
    const char* path() const { return path_ ? path_.get() : ""; }

    // Member entryIndex as the plug-in's GetFile delivers it to memory. What
    // the index keeps from one extraction for the next is dropped when the
    // file at path is no longer the one it was kept from, as the plug-in's
    // cache drops its index. On failure *problem, when given, says why in
    // the archive's terms (formats/MemberProduction.h); None on ResultOk.
    Result Extract(uint32_t entryIndex, const DecodingContext& context, MovableBlock& block,
                   MemberProblem* problem = nullptr);
    // The same bytes and result, and for a member delivered as the BMP file
    // of a DIFF image the pixels its copies painted in paintMask; for every
    // other member paintMask is left empty.
    Result Extract(uint32_t entryIndex, const DecodingContext& context, MovableBlock& block,
                   DiffPaintMask& paintMask, MemberProblem* problem = nullptr);

    // What member entryIndex holds, from its first bytes alone. On failure
    // *problem, when given, says why (CannotRead or PastEnd).
    Result Classify(uint32_t entryIndex, MemberType& type, MemberProblem* problem = nullptr) const;

private:
    // What the chain keep needs to stay true to the file.
    void CheckKeptFile();

    std::unique_ptr<char[]> path_;
    ArchiveIndex index_;
    platform::FileIdentity lastExtracted_; // the file at path_ at the last SMSSM extraction
    bool lastExtractedKnown_ = false;
};

} // namespace quorlend
