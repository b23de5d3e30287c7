/*
 * Checks every member's storage, content and name, then leaves packing and layout to
 * WritePackedMembers, which is given VctForm and FillVctRecord for this format's stream heads and
 * directory records. Each name is split twice: first as a test whose fields are dropped, later to
 * fill the record. The five bytes before the directory are written once the members are in place.
 */
#include "formats/VctWriter.h"

#include "common/ByteOrder.h"
#include "formats/MemberPacking.h"
#include "formats/Vct.h"

#include <cstring>

namespace quorlend {
namespace {

constexpr uint32_t VctDirectoryStart = 5; // after an item count of 0 and the member count
constexpr uint32_t VctHeadBytes = 8;

// The plain head is preferred; the "acp" form is for decoded sizes that the plain one cannot
// carry.
LzwHeaderForm VctForm(uint32_t decodedSize) {
    return LzwFormCarries(LzwHeaderForm::Plain, decodedSize) ? LzwHeaderForm::Plain
                                                             : LzwHeaderForm::Acp;
}

// Base and extension padded as the reader cuts them; true when the record
// builds `name` back.
bool TrySplit(const char* name, size_t baseLength, const char* extension, uint8_t* fields) {
    size_t extensionLength = std::strlen(extension);
    // This must come before the copies below, which write into fields of fixed size.
    if (baseLength > VctNameSize || extensionLength > VctExtensionSize)
        return false;
    std::memset(fields, ' ', VctNameSize);
    std::memset(fields + VctNameSize, '_', VctExtensionSize);
    std::memcpy(fields, name, baseLength);
    std::memcpy(fields + VctNameSize, extension, extensionLength);
    uint8_t record[VctRecordSize] = {};
    std::memcpy(record, fields, VctNameSize + VctExtensionSize);
    // Room for the longest result: 20 characters, a full stop, 4 characters and the closing zero.
    char built[VctNameSize + VctExtensionSize + 2];
    // The reader's own function decides whether the name survives. "A B.TXT" fits both fields, but
    // the reader cuts the base at the space and builds "A.TXT", so the split is refused.
    BuildVctName(built, record);
    return std::strcmp(built, name) == 0;
}

// Whether some split fits the two fields' lengths, whatever the characters.
bool VctNameFits(const char* name) {
    // Called only after a split has failed, to tell a name that is too long from one of fitting
    // length whose characters do not read back.
    size_t length = std::strlen(name);
    const char* dot = std::strrchr(name, '.');
    return length <= VctNameSize || (dot && size_t(dot - name) <= VctNameSize &&
                                     length - size_t(dot - name) - 1 <= VctExtensionSize);
}

} // namespace

bool SplitVctName(const char* name, uint8_t* fields) {
    size_t length = std::strlen(name);
    const char* dot = std::strrchr(name, '.');
    if (dot) {
        // "A.B": base A, extension B; "A.": an extension of one full stop,
        // which the reader appends as it is.
        const char* extension = dot[1] != '\0' ? dot + 1 : ".";
        if (TrySplit(name, size_t(dot - name), extension, fields))
            return true;
    }
    // The whole name can still go in the base field when the split at the last full stop fails:
    // "A.LONGER" has an extension of 6 characters, but its 8 characters fit the 20 and read back
    // unchanged.
    return TrySplit(name, length, "", fields);
}

namespace {

void FillVctRecord(const ArchiveMember& member, uint32_t offset, uint32_t size, uint8_t* record) {
    // The result needs no test here, because WriteVctArchive has already split every name
    // successfully.
    SplitVctName(member.name, record);
    StoreLe32(record + 24, offset);
    StoreLe32(record + 28, size);
}

} // namespace

Result WriteVctArchive(const ArchiveMember* members, uint32_t count, ArchiveLayout& archive,
                       WriteProblem& problem) {
    if (count == 0)
        return RefuseMember(problem, NoBaseMember, WriteFault::NoMembers);
    for (uint32_t k = 0; k < count; ++k) {
        uint8_t fields[VctNameSize + VctExtensionSize];
        if (!PackableStorage(members[k].storage))
            return RefuseMember(problem, k, WriteFault::StorageNotForKind);
        if (StoredEmpty(members[k]))
            return RefuseMember(problem, k, WriteFault::EmptyMember);
        if (!SplitVctName(members[k].name, fields))
            return RefuseMember(problem, k,
                                VctNameFits(members[k].name) ? WriteFault::NameNotStorable
                                                             : WriteFault::NameTooLong);
    }
    const PackedDirectory directory{VctDirectoryStart, VctRecordSize, VctHeadBytes, VctForm,
                                    FillVctRecord};
    const Result written = WritePackedMembers(members, count, directory, archive, problem);
    if (written != ResultOk)
        return written;
    // With an item count of 0 the reader looks for the member count at 3 * 0 + 1 = 1 and for the
    // records at 5, which is VctDirectoryStart.
    archive.data()[0] = 0;
    StoreLe32(archive.data() + 1, count);
    return ResultOk;
}

} // namespace quorlend
