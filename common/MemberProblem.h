#pragma once
// Why a member could not be produced, in the archive's terms: the result code
// the host gets says only which kind of step failed, and the same code stands
// for several faults (an empty member and a short LZW header both give
// ResultUnknownFormat). The step that fails names the fault here beside its
// unchanged result; the module ignores it, the tool prints it.
#include "common/ArchiveFile.h"
#include "common/Result.h"

#include <cstdint>

namespace quorlend {

enum class MemberProblem : uint8_t {
    None,
    Empty,              // the record's size is 0: there is nothing to deliver
    PastEnd,            // the member's stored bytes reach past the archive's end
    CannotRead,         // the archive could not be opened, or a read inside it failed
    NoMemory,           // a block the member needs could not be had
    TooLarge,           // the size it is delivered at passes 4 GiB and wrapped
    DamagedLzwStream,   // the stored bytes are too few for the LZW header
    ClaimsTooMuch,      // the LZW header declares more bytes than its codes can produce
    DamagedPicture,     // the picture is shorter than its header or its blocks call for
    DamagedBasePicture, // the same, in a picture the member is drawn on
    BaseMissing,        // the member or a picture it is drawn on names no picture as its base
    BaseChainLoop,      // the chain of base pictures comes back on itself
    ArchiveChanged,     // the file was replaced since it was listed, and lacks the member as listed
};

// The problem in plain words, as messages give it; the one place that says
// each ("empty member", "damaged LZW stream", ...).
const char* MemberProblemText(MemberProblem problem);

// Records problem in *sink when there is one, and returns result: the way a
// failing step returns its code and says why at once.
inline Result ReportProblem(MemberProblem* sink, MemberProblem problem, Result result) {
    if (sink)
        *sink = problem;
    return result;
}

// Why reading count bytes at position from file failed: PastEnd when the
// file (as large as it is now) does not reach that far, else CannotRead.
MemberProblem ReadProblem(const ArchiveFile& file, uint32_t position, uint32_t count);

} // namespace quorlend
