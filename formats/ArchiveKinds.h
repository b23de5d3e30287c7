#pragma once
// The one table of container kinds. Each kind supplies a probe, an index case
// and its own extraction step; the probe chain, the index load and the
// extraction frame go through this table alone.
#include "common/ArchiveFile.h"
#include "common/FileInfo.h"
#include "common/MovableBlock.h"
#include "common/Result.h"

#include <cstdint>

namespace quorlend {

// Recognises the file at path. On ResultOk stores the member count in *count
// when count is not null; otherwise ResultUnknownFormat or ResultReadError
// and *count untouched. Opens and closes the file itself.
using ProbeFn = Result (*)(const char* path, uint32_t* count);

// Fills entries[0..count) from the open archive of archiveSize bytes, which
// the kind's probe accepted just before.
using IndexFn = Result (*)(const ArchiveFile& file, uint32_t archiveSize, uint32_t count,
                           ArchiveEntry* entries);

// What a kind's extraction step gets from the frame: the open archive, the
// entry table (read only) and the index of the member wanted.
struct MemberSource {
    const ArchiveFile& file;
    const ArchiveEntry* entries;
    uint32_t entryCount;
    uint32_t entryIndex;
};

// Who makes the member block: the frame (a block of the entry's filesize,
// locked, before the file is opened) or the kind's step (a decoder whose
// output size is known only once it runs).
enum class BlockMaker { Frame, Step };

// The kind's step. With BlockMaker::Frame, block holds the frame's locked
// block and output points at its bytes; with BlockMaker::Step, block is empty
// and output null, and the step leaves its block in `block`.
using ProduceMemberFn = Result (*)(const MemberSource& source, MovableBlock& block,
                                   uint8_t* output);

struct ArchiveKindInfo {
    ArchiveKind kind;
    const char* name;
    ProbeFn probe;
    IndexFn index;
    BlockMaker blockMaker;
    ProduceMemberFn produce;
};

constexpr uint32_t ArchiveKindCount = 4;

// In probe order: SMSSM, VAF, BIN, VCT.
extern const ArchiveKindInfo ArchiveKinds[ArchiveKindCount];

const ArchiveKindInfo& KindInfo(ArchiveKind kind);

} // namespace quorlend
