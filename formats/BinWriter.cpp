/*
 * Writes a BIN archive in three steps: every member is checked, the shared packed-member writer
 * lays the archive out from the directory's shape and two callbacks, and the signature and count
 * go in last. The first refusal ends the call with its member and fault in problem.
 */
#include "formats/BinWriter.h"

#include "common/ByteOrder.h"
#include "formats/Bin.h"
#include "formats/MemberPacking.h"

#include <cstring>

namespace quorlend {
namespace {

constexpr uint32_t BinHeadBytes = 8; // what the listing reads of every member

LzwHeaderForm BinForm(uint32_t) {
    return LzwHeaderForm::Acp;
}

void FillBinRecord(const ArchiveMember& member, uint32_t offset, uint32_t size, uint8_t* record) {
    // The name's closing zero is not copied, so the record must arrive zero-filled.
    std::memcpy(record, member.name, std::strlen(member.name));
    StoreLe32(record + BinNameSize, offset);
    StoreLe32(record + BinNameSize + 4, size);
}

} // namespace

Result WriteBinArchive(const ArchiveMember* members, uint32_t count, ArchiveLayout& archive,
                       WriteProblem& problem) {
    if (count == 0)
        return RefuseMember(problem, NoBaseMember, WriteFault::NoMembers);
    for (uint32_t k = 0; k < count; ++k) {
        if (!PackableStorage(members[k].storage))
            return RefuseMember(problem, k, WriteFault::StorageNotForKind);
        if (StoredEmpty(members[k]))
            return RefuseMember(problem, k, WriteFault::EmptyMember);
        // 31 bytes pass and 32 are refused, as they would leave no zero in the field.
        if (std::strlen(members[k].name) >= BinNameSize)
            return RefuseMember(problem, k, WriteFault::NameTooLong);
    }
    const PackedDirectory directory{BinDirectoryStart, BinRecordSize, BinHeadBytes, BinForm,
                                    FillBinRecord};
    const Result written = WritePackedMembers(members, count, directory, archive, problem);
    if (written != ResultOk)
        return written;
    // Signature and count fill bytes 0 to 11, just before the directory at BinDirectoryStart.
    std::memcpy(archive.data(), "ACPXPK01", 8);
    StoreLe32(archive.data() + 8, count);
    return ResultOk;
}

} // namespace quorlend
