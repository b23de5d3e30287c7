#pragma once
// The one table of container kinds, in probe order: the first kind whose
// probe recognises a file decides what it is. The probe chain, the index
// load, the extraction frame and the plug-in's information strings all go
// through this table alone; adding a kind is one row here and its unit,
// whose description (a struct of its names and steps) the row is made from.
#include "formats/ArchiveKindInfo.h"
#include "formats/Bin.h"
#include "formats/Smssm.h"
#include "formats/Vaf.h"
#include "formats/Vct.h"

namespace quorlend {

inline constexpr ArchiveKindInfo ArchiveKinds[] = {
    KindRow<SmssmKind>(),
    KindRow<VafKind>(),
    KindRow<BinKind>(),
    KindRow<VctKind>(),
};

constexpr uint32_t ArchiveKindCount = uint32_t(sizeof ArchiveKinds / sizeof ArchiveKinds[0]);
// Checked for every row, so that a new row cannot slip past: every row has
// the texts the host shows, and no two rows share a name (the tool and the
// tests name a kind by it). A step left out of a kind's description stops
// KindRow from compiling; whether a step is null is no constant expression
// in every build (the sanitizers' builds refuse it), so a row whose writer
// is null fails EveryRowWritesWhatItReads instead.
namespace kind_table_checks {
constexpr bool IsNonEmpty(const char* text) {
    return text != nullptr && text[0] != '\0';
}
constexpr bool SameText(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}
constexpr bool EveryRowIsComplete() {
    for (const ArchiveKindInfo& row : ArchiveKinds)
        if (!IsNonEmpty(row.name) || !IsNonEmpty(row.filterMask) || !IsNonEmpty(row.title))
            return false;
    return true;
}
constexpr bool EveryNameIsItsOwn() {
    for (uint32_t a = 0; a < ArchiveKindCount; ++a)
        for (uint32_t b = a + 1; b < ArchiveKindCount; ++b)
            if (SameText(ArchiveKinds[a].name, ArchiveKinds[b].name))
                return false;
    return true;
}
constexpr uint32_t RowNamed(const char* name) {
    for (uint32_t k = 0; k < ArchiveKindCount; ++k)
        if (SameText(ArchiveKinds[k].name, name))
            return k;
    return ArchiveKindCount;
}
} // namespace kind_table_checks
static_assert(kind_table_checks::EveryRowIsComplete(), "every row has its name, mask and title");
static_assert(kind_table_checks::EveryNameIsItsOwn(), "every row has a name of its own");

// The row of the kind that Kind describes: how code outside the kind's unit
// names a kind.
template <typename Kind> constexpr const ArchiveKindInfo& RowOf() {
    constexpr uint32_t k = kind_table_checks::RowNamed(Kind::Name);
    static_assert(k < ArchiveKindCount, "the kind has a row in ArchiveKinds");
    return ArchiveKinds[k];
}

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
