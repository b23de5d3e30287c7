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

bool PackedHere(MemberStorage storage) {
    return storage == MemberStorage::Stored || storage == MemberStorage::Packed ||
           storage == MemberStorage::Diff;
}

} // namespace

Result WriteBinArchive(const ArchiveMember* members, uint32_t count, ByteBuffer& archive,
                       WriteProblem& problem) {
    if (count == 0)
        return RefuseMember(problem, NoBaseMember, WriteFault::NoMembers);
    for (uint32_t k = 0; k < count; ++k) {
        if (!PackedHere(members[k].storage))
            return RefuseMember(problem, k, WriteFault::StorageNotForKind);
        if (members[k].storage == MemberStorage::Stored && members[k].size == 0)
            return RefuseMember(problem, k, WriteFault::EmptyMember);
        if (std::strlen(members[k].name) >= BinNameSize)
            return RefuseMember(problem, k, WriteFault::NameTooLong);
    }
    Result started =
        StartArchive(archive, BinDirectoryStart + uint64_t(BinRecordSize) * count, problem);
    if (started != ResultOk)
        return started;
    LzwEncoder encoder;
    ByteBuffer scratch;
    uint32_t offset = 0;
    for (uint32_t k = 0; k < count; ++k) {
        offset = archive.size();
        Result appended =
            AppendPackedMember(members[k], k, BinForm, encoder, scratch, archive, problem);
        if (appended != ResultOk)
            return appended;
        uint8_t* record = archive.data() + BinDirectoryStart + BinRecordSize * k;
        std::memcpy(record, members[k].name, std::strlen(members[k].name));
        StoreLe32(record + BinNameSize, offset);
        StoreLe32(record + BinNameSize + 4, archive.size() - offset);
    }
    Result padded = PadForHeads(archive, offset, BinHeadBytes, problem);
    if (padded != ResultOk)
        return padded;
    std::memcpy(archive.data(), "ACPXPK01", 8);
    StoreLe32(archive.data() + 8, count);
    return ResultOk;
}

} // namespace quorlend
