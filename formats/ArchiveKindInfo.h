#pragma once
// What every container kind supplies: a probe, an index case, the member
// classifier and the step that produces one member's block. The kinds themselves are listed in
// formats/ArchiveKinds.h, the only place that knows them all.
#include "common/ArchiveFile.h"
#include "common/FileInfo.h"
#include "common/FileWindow.h"
#include "common/MemberProblem.h"
#include "common/MovableBlock.h"
#include "common/Result.h"
#include "formats/MemberType.h"
#include "formats/SmssmChainKeep.h"
#include "payload/DecodingContext.h"

#include <cstdint>

namespace quorlend {

// Recognises the open file that window reads. On ResultOk stores the member
// count in *count when count is not null; otherwise ResultUnknownFormat or
// ResultReadError (also when the window has no memory) and *count untouched.
// The probe chain hands one window to every probe in turn, so that one open
// and a few reads serve them all.
using ProbeFn = Result (*)(FileWindow& window, uint32_t* count);

// One probe on the file at path: opens it, sizes it, probes, closes it.
Result ProbeByPath(const char* path, ProbeFn probe, uint32_t* count);

// Fills entries[0..count) from the open archive of archiveSize bytes, which
// the kind's probe accepted just before.
using IndexFn = Result (*)(const ArchiveFile& file, uint32_t archiveSize, uint32_t count,
                           ArchiveEntry* entries);

// What member entry of the open archive holds, from its first bytes alone
// (at most MemberSniffBytes of them, decoded for a packed member). On
// ResultOk sets type; ResultReadError when those bytes cannot be read.
using ClassifyMemberFn = Result (*)(const ArchiveFile& file, const ArchiveEntry& entry,
                                    MemberType& type);

// What a kind's step gets from the extraction frame: the open archive, the
// entry table (read only), the index of the member wanted, the settings the
// decoding takes, the index's chain keep (for a kind whose row says
// keepsBetweenExtractions; null for the others) and where a failing step
// says why.
struct MemberSource {
    const ArchiveFile& file;
    const ArchiveEntry* entries;
    uint32_t entryCount;
    uint32_t entryIndex;
    const DecodingContext& context;
    SmssmChainKeep* chainKeep;
    MemberProblem& problem;

    const FileInfo& info() const { return entries[entryIndex].info; }
};

// Produces the member's block in `block`. For a kind whose row says
// frameMakesBlock, the frame has put a block of the entry's filesize there,
// locked (block.bytes()); the step fills it. Otherwise the block is empty and
// the step leaves the one it makes there (a decoder whose output size is
// known only once it runs). On ResultOk the block is there; on failure the
// step sets source.problem.
using ProduceMemberFn = Result (*)(const MemberSource& source, MovableBlock& block);

struct ArchiveKindInfo {
    ArchiveKind kind;
    const char* name;       // as people call the format
    const char* filterMask; // the host's file-name mask
    const char* title;      // the host's description of such files
    ProbeFn probe;
    IndexFn index;
    ClassifyMemberFn classify;
    bool keepsBetweenExtractions; // its step uses the index's keep, released with the index
    bool frameMakesBlock;
    ProduceMemberFn produce;
};

} // namespace quorlend
