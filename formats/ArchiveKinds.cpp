#include "formats/ArchiveKinds.h"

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
    return ArchiveKinds[uint32_t(kind) & 3];
}

} // namespace quorlend
