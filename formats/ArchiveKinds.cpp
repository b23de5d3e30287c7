#include "formats/ArchiveKinds.h"

#include "formats/Bin.h"
#include "formats/LzwMember.h"
#include "formats/Smssm.h"
#include "formats/Vaf.h"
#include "formats/Vct.h"

namespace quorlend {
namespace {

// Kinds not yet served decline every file, so the chain moves on.
Result DeclineProbe(const char*, uint32_t*) {
    return ResultUnknownFormat;
}
Result DeclineIndex(const ArchiveFile&, uint32_t, uint32_t, ArchiveEntry*) {
    return ResultUnknownFormat;
}
Result DeclineMember(const MemberSource&, MovableBlock&, uint8_t*) {
    return ResultUnknownFormat;
}

} // namespace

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
