#pragma once
// The one table of container kinds, in probe order: the first kind whose
// probe recognises a file decides what it is. The probe chain, the index
// load, the extraction frame and the plug-in's information strings all go
// through this table alone; adding a kind is one row here and its unit.
#include "formats/ArchiveKindInfo.h"
#include "formats/Bin.h"
#include "formats/LzwMember.h"
#include "formats/Smssm.h"
#include "formats/Vaf.h"
#include "formats/Vct.h"

namespace quorlend {

inline constexpr ArchiveKindInfo ArchiveKinds[] = {
    {ArchiveKind::Smssm, "SMSSM", "*.dat", "Ostrevane(SMSSM) Archive", ProbeSmssm, IndexSmssm, true,
     ComposeSmssmMember},
    {ArchiveKind::Vaf, "VAF", "*.vaf;*.dat;*.11;*.21;*.22", "Ostrevane(VAF) Archive", ProbeVaf,
     IndexVaf, true, CopyVafMember},
    {ArchiveKind::Bin, "BIN", "*.bin", "Ostrevane(BIN) Archive", ProbeBin, IndexBin, false,
     ProduceLzwMember},
    {ArchiveKind::Vct, "VCT", "*.vct", "Ostrevane(VCT) Archive", ProbeVct, IndexVct, false,
     ProduceLzwMember},
};

constexpr uint32_t ArchiveKindCount = uint32_t(sizeof ArchiveKinds / sizeof ArchiveKinds[0]);
static_assert(ArchiveKindCount == uint32_t(ArchiveKind::Count), "one row per kind");
static_assert(ArchiveKinds[0].kind == ArchiveKind::Smssm &&
                  ArchiveKinds[1].kind == ArchiveKind::Vaf &&
                  ArchiveKinds[2].kind == ArchiveKind::Bin &&
                  ArchiveKinds[3].kind == ArchiveKind::Vct,
              "row k describes kind k");

// The row of a kind an index case wrote.
const ArchiveKindInfo& KindInfo(ArchiveKind kind);

// The probe chain: every kind's probe in table order, up to the first that
// recognises the file. ResultOk with its row in *kind (and the member count
// in *count when count is not null); otherwise the last probe's answer.
Result ProbeArchive(const char* path, uint32_t* count, const ArchiveKindInfo** kind);

} // namespace quorlend
