/*
 * Puts a table of fixed size at the front, then appends the members one by one and fills in each
 * pair with the place where the member landed. The whole list is checked before the archive is
 * started, so a refusal for storage or length comes before any bytes are laid down.
 */
#include "formats/VafWriter.h"

#include "common/ByteOrder.h"
#include "formats/MemberPacking.h"

namespace quorlend {
namespace {

constexpr uint32_t VafPairSize = 8;
constexpr uint32_t VafSignatureBytes = 4;

} // namespace

Result WriteVafArchive(const ArchiveMember* members, uint32_t count, ArchiveLayout& archive,
                       WriteProblem& problem) {
    if (count == 0)
        return RefuseMember(problem, NoBaseMember, WriteFault::NoMembers);
    for (uint32_t k = 0; k < count; ++k)
        if (members[k].storage != MemberStorage::Stored)
            return RefuseMember(problem, k, WriteFault::StorageNotForKind);
    // Every earlier member ends before the last one's bytes, so only the
    // last pair reaches the end of the file.
    if (members[count - 1].size < VafSignatureBytes)
        return RefuseMember(problem, count - 1, WriteFault::LastMemberTooShort);
    Result started = StartArchive(archive, uint64_t(VafPairSize) * count, problem);
    if (started != ResultOk)
        return started;
    LzwEncoder unused;
    ByteBuffer scratch;
    for (uint32_t k = 0; k < count; ++k) {
        // Taken before the append, when the archive's size is the member's start. Two members of
        // 10 and 20 bytes get the pairs (16, 10) and (26, 20), and the second ends at 46, the end
        // of the file.
        uint32_t offset = archive.size();
        Result appended =
            AppendPackedMember(members[k], k, nullptr, unused, scratch, archive, problem);
        if (appended != ResultOk)
            return appended;
        StoreLe32(archive.data() + VafPairSize * k, offset);
        StoreLe32(archive.data() + VafPairSize * k + 4, members[k].size);
    }
    return ResultOk;
}

} // namespace quorlend
