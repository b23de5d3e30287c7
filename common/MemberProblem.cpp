/*
 * Puts a member's fault into words and, once a read has failed, works out which fault to name by
 * asking the file for its size again.
 */
#include "common/MemberProblem.h"

namespace quorlend {

const char* MemberProblemText(MemberProblem problem) {
    switch (problem) {
    case MemberProblem::None:
        return "no problem";
    case MemberProblem::Empty:
        return "empty member";
    case MemberProblem::PastEnd:
        return "member lies past the end of the archive";
    case MemberProblem::CannotRead:
        return "cannot read the archive";
    case MemberProblem::NoMemory:
        return "out of memory";
    case MemberProblem::TooLarge:
        return "member too large to deliver (over 4 GiB)";
    case MemberProblem::DamagedLzwStream:
        return "damaged LZW stream";
    case MemberProblem::ClaimsTooMuch:
        return "damaged LZW stream: it declares more bytes than its codes can hold";
    case MemberProblem::DamagedPicture:
        return "damaged picture data";
    case MemberProblem::DamagedBasePicture:
        return "damaged base picture";
    case MemberProblem::BaseMissing:
        return "base picture missing";
    case MemberProblem::BaseChainLoop:
        return "chain of base pictures loops";
    case MemberProblem::ArchiveChanged:
        return "archive changed since it was listed";
    }
    // The switch has no default, so a compiler can warn of an enumerator without a text; only a
    // value outside the enumeration gets here.
    return "unknown problem";
}

MemberProblem ReadProblem(const ArchiveFile& file, uint32_t position, uint32_t count) {
    uint32_t size = 0;
    if (file.Size(size) != ResultOk)
        return MemberProblem::CannotRead;
    // Subtracting avoids a wrapping position + count. With size 100 and position 90, a count of 20
    // exceeds the 10 bytes left and gives PastEnd; a count of 10 still fits.
    if (position > size || count > size - position)
        return MemberProblem::PastEnd;
    return MemberProblem::CannotRead;
}

} // namespace quorlend
