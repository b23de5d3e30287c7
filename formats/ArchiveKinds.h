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
    {ArchiveKind::Smssm, "SMSSM", "*.dat", "Ostrevane(SMSSM) Archive", ProbeSmssm, IndexSmssm,
     ClassifySmssmMember, true, true, ComposeSmssmMember},
    {ArchiveKind::Vaf, "VAF", "*.vaf;*.dat;*.11;*.21;*.22", "Ostrevane(VAF) Archive", ProbeVaf,
     IndexVaf, ClassifyVafMember, false, true, CopyVafMember},
    {ArchiveKind::Bin, "BIN", "*.bin", "Ostrevane(BIN) Archive", ProbeBin, IndexBin,
     ClassifyLzwMember, false, false, ProduceLzwMember},
    {ArchiveKind::Vct, "VCT", "*.vct", "Ostrevane(VCT) Archive", ProbeVct, IndexVct,
     ClassifyLzwMember, false, false, ProduceLzwMember},
};

constexpr uint32_t ArchiveKindCount = uint32_t(sizeof ArchiveKinds / sizeof ArchiveKinds[0]);
static_assert(ArchiveKindCount == uint32_t(ArchiveKind::Count), "one row per kind");
// Checked for every row, so that a new row cannot slip past: row k describes
// kind k (KindInfo looks rows up by kind), and every row has the texts the
// host shows. (Whether a function pointer is null is no constant expression
// in position-independent code; a row without its steps fails its tests.)
namespace kind_table_checks {
constexpr bool EveryRowIsItsKind() {
    for (uint32_t k = 0; k < ArchiveKindCount; ++k)
        if (uint32_t(ArchiveKinds[k].kind) != k)
            return false;
    return true;
}
constexpr bool IsNonEmpty(const char* text) {
    return text != nullptr && text[0] != '\0';
}
constexpr bool EveryRowIsComplete() {
    for (const ArchiveKindInfo& row : ArchiveKinds)
        if (!IsNonEmpty(row.name) || !IsNonEmpty(row.filterMask) || !IsNonEmpty(row.title))
            return false;
    return true;
}
} // namespace kind_table_checks
static_assert(kind_table_checks::EveryRowIsItsKind(), "row k describes kind k");
static_assert(kind_table_checks::EveryRowIsComplete(), "every row has its name, mask and title");

// The row of a kind an index case wrote.
const ArchiveKindInfo& KindInfo(ArchiveKind kind);

// The probe chain: every kind's probe in table order, up to the first that
// recognises the file. ResultOk with its row in *kind (and the member count
// in *count when count is not null); otherwise the last probe's answer. The
// file is opened once, and its bytes are read once for all the probes.
Result ProbeArchive(const char* path, uint32_t* count, const ArchiveKindInfo** kind);
// Whether some kind's probe recognises the file at path: the chain alone.
bool IsKnownArchive(const char* path);
// The same on a file already open, through one window for all the probes.
Result ProbeArchive(FileWindow& window, uint32_t* count, const ArchiveKindInfo** kind);

} // namespace quorlend
