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
    // Members go in as given, so the file's size, and how much of it is
    // made here and not copied from a source, are known before a byte is
    // laid out: the made bytes are had in one allocation, not grown (and
    // copied again) member by member, which made large archives cost more
    // per member.
    uint64_t total = uint64_t(VafPairSize) * count;
    uint64_t made = 0;
    for (uint32_t k = 0; k < count; ++k) {
        if (members[k].storage != MemberStorage::Stored)
            return RefuseMember(problem, k, WriteFault::StorageNotForKind);
        total += members[k].size;
        if (total > 0xFFFFFFFFu)
            return RefuseMember(problem, k, WriteFault::TooLarge);
        if (!members[k].inSource)
            made += members[k].size;
    }
    // Every earlier member ends before the last one's bytes, so only the
    // last pair reaches the end of the file.
    if (members[count - 1].size < VafSignatureBytes)
        return RefuseMember(problem, count - 1, WriteFault::LastMemberTooShort);
    Result started = StartArchive(archive, uint64_t(VafPairSize) * count, problem);
    if (started != ResultOk)
        return started;
    if (!archive.ReserveMade(uint32_t(made)))
        return RefuseMember(problem, NoBaseMember, WriteFault::NoMemory);
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t offset = archive.size();
        const Result appended = AppendStoredMember(members[k], k, archive, problem);
        if (appended != ResultOk)
            return appended;
        StoreLe32(archive.data() + VafPairSize * k, offset);
        StoreLe32(archive.data() + VafPairSize * k + 4, members[k].size);
    }
    return ResultOk;
}

} // namespace quorlend
