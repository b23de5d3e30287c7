#include "formats/ArchiveKinds.h"

#include "common/Check.h"

#include "formats/Bin.h"
#include "formats/LzwMember.h"
#include "formats/Smssm.h"
#include "formats/Vaf.h"
#include "formats/Vct.h"

namespace quorlend {

const ArchiveKindInfo ArchiveKinds[ArchiveKindCount] = {
    {ArchiveKind::Smssm, "SMSSM", ProbeSmssm, IndexSmssm, BlockMaker::Frame, ComposeSmssmMember},
    {ArchiveKind::Vaf, "VAF", ProbeVaf, IndexVaf, BlockMaker::Frame, CopyVafMember},
    {ArchiveKind::Bin, "BIN", ProbeBin, IndexBin, BlockMaker::Step, ProduceLzwMember},
    {ArchiveKind::Vct, "VCT", ProbeVct, IndexVct, BlockMaker::Step, ProduceLzwMember},
};

const ArchiveKindInfo& KindInfo(ArchiveKind kind) {
    // Only the index cases write a kind, each its own.
    QUORLEND_CHECK(uint32_t(kind) < ArchiveKindCount);
    return ArchiveKinds[uint32_t(kind)];
}

} // namespace quorlend
