#pragma once
// What every container kind supplies, as one row: its names, a probe, an
// index step, the member classifier, the step that produces one member's
// block, the kind's own index state and its writer.
// The kinds themselves are listed in formats/ArchiveKinds.h, the only place
// that knows them all; each row is made from its kind's description
// (KindRow), so that a description that leaves out a piece does not compile.
#include "common/ArchiveFile.h"
#include "common/FileWindow.h"
#include "common/MemberProblem.h"
#include "common/MovableBlock.h"
#include "common/Result.h"
#include "formats/ArchiveEntry.h"
#include "formats/ArchiveMembers.h"
#include "formats/KindState.h"
#include "formats/MemberType.h"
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

// The bytes of the kind's index state for count members; false when they
// would not fit in 32 bits. 0 for a kind that keeps none.
using StateBytesFn = bool (*)(uint32_t count, uint32_t* bytes);

// Fills entries[0..count) from the open archive of archiveSize bytes, which
// the kind's probe accepted just before, and makes the kind's state in
// state (of the size StateBytes gave; a kind that keeps none leaves it).
using IndexFn = Result (*)(const ArchiveFile& file, uint32_t archiveSize, uint32_t count,
                           ArchiveEntry* entries, KindStateSpace& state);

// What member entry of the open archive holds, from its first bytes alone
// (at most MemberSniffBytes of them, decoded for a packed member). On
// ResultOk sets type; ResultReadError when those bytes cannot be read.
using ClassifyMemberFn = Result (*)(const ArchiveFile& file, const ArchiveEntry& entry,
                                    MemberType& type);

// What a kind's step gets from the extraction frame: the open archive, the
// entry table (read only), the index of the member wanted, the settings the
// decoding takes, the index's kind state (null for a kind that keeps none)
// and where a failing step says why.
struct MemberSource {
    const ArchiveFile& file;
    const ArchiveEntry* entries;
    uint32_t entryCount;
    uint32_t entryIndex;
    const DecodingContext& context;
    KindState* state;
    MemberProblem& problem;

    const FileInfo& info() const { return entries[entryIndex].info; }
};

// Produces the member's block in `block`, which is empty: the step makes it
// (MakeListedSizeBlock for a member whose size the listing gives) or adopts
// one a decoder made. On ResultOk the block is there, unlocked or locked
// once; on failure the step sets source.problem.
using ProduceMemberFn = Result (*)(const MemberSource& source, MovableBlock& block);

// The block of the member's listed filesize, locked, for a step to fill. On
// failure ResultNoMemory, and source.problem says why: a size of 0 cannot be
// had as a block, so a member that stores nothing is Empty, and one that
// stores bytes but is listed at 0 has a size that wrapped (TooLarge).
Result MakeListedSizeBlock(const MemberSource& source, MovableBlock& block);

// The member that member entryIndex is drawn on, as listings show it: for a
// kind whose members can be drawn on another (SMSSM) that member's index or
// -1 for none; 0 for a kind whose members stand alone. state is the index's
// kind state.
using DrawnOnFn = int32_t (*)(const KindState* state, uint32_t entryIndex);

struct ArchiveKindInfo {
    const char* name;       // as people call the format
    const char* filterMask; // the host's file-name mask
    const char* title;      // the host's description of such files
    ProbeFn probe;
    StateBytesFn stateBytes;
    IndexFn index;
    ClassifyMemberFn classify;
    ProduceMemberFn produce;
    DrawnOnFn drawnOn;
    bool standAlone; // no member is drawn on another (drawnOn answers 0 for all)
    // The writer, and how it stores what it is given: a file as it is, and a
    // picture when the caller asks for pictures to be stored as pictures. A
    // picture storage as fileStorage means the kind holds pictures only.
    ArchiveWriterFn write;
    MemberStorage fileStorage;
    MemberStorage pictureStorage;
    bool namesMembers; // names are stored (else members are named after their offsets)
};

// The row of a kind's description: a struct with the names and steps as
// static members. One the description lacks is a compile error that names it.
template <typename Kind> constexpr ArchiveKindInfo KindRow() {
    return {Kind::Name,           Kind::FilterMask,  Kind::Title,    Kind::Probe,
            Kind::StateBytes,     Kind::Index,       Kind::Classify, Kind::Produce,
            Kind::DrawnOn,        Kind::StandAlone,  Kind::Write,    Kind::FileStorage,
            Kind::PictureStorage, Kind::NamesMembers};
}

// For the description of a kind whose members stand alone: no state, and
// every member drawn on nothing (listed as 0).
struct MembersStandAlone {
    static bool NoState(uint32_t count, uint32_t* bytes);
    static int32_t DrawnOnNothing(const KindState* state, uint32_t entryIndex);
    static constexpr StateBytesFn StateBytes = NoState;
    static constexpr DrawnOnFn DrawnOn = DrawnOnNothing;
    static constexpr bool StandAlone = true;
};

} // namespace quorlend
