/*
 * Lays out an archive as a zeroed head and record table followed by the members' stored bytes,
 * keeping every offset within 32 bits. WritePackedMembers starts the archive, sends each member
 * through AppendPackedMember, fills its record once its size is known, and pads the end last. Each
 * failure passes through RefuseMember, so the fault and the result code agree, and the first one
 * ends the write.
 */
#include "formats/MemberPacking.h"

#include "payload/DiffEncoder.h"

#include <cstring>

namespace quorlend {

Result RefuseMember(WriteProblem& problem, uint32_t member, WriteFault fault) {
    problem.member = member;
    problem.fault = fault;
    return fault == WriteFault::NoMemory ? ResultNoMemory : ResultUnknownFormat;
}

const char* WriteFaultText(WriteFault fault) {
    switch (fault) {
    case WriteFault::None:
        return "no fault";
    case WriteFault::NoMembers:
        return "an archive needs at least one member";
    case WriteFault::NoMemory:
        return "out of memory";
    case WriteFault::TooLarge:
        return "the archive would pass 4 GiB, where its offsets end";
    case WriteFault::StorageNotForKind:
        return "this kind of archive cannot store it that way";
    case WriteFault::EmptyMember:
        return "an empty packed member cannot be read back";
    case WriteFault::LastMemberTooShort:
        return "the last member of a VAF archive needs at least 4 bytes";
    case WriteFault::NameTooLong:
        return "the name does not fit the archive's name fields";
    case WriteFault::NameNotStorable:
        return "the name holds characters the archive's name fields cannot keep";
    case WriteFault::PictureTooLarge:
        return "the picture is larger than this kind of archive can hold";
    case WriteFault::BadBase:
        return "its base picture is missing, itself, part of a loop or not a picture";
    case WriteFault::BaseGridDiffers:
        return "its size differs from its base picture's";
    case WriteFault::StoredTooShort:
        return "a stored picture needs at least its 8-byte header";
    }
    return "unknown fault";
}

namespace {

Result AppendOrRefuse(ArchiveLayout& archive, const uint8_t* bytes, uint32_t size, uint32_t index,
                      WriteProblem& problem) {
    // Summed in 64 bits, since a 32-bit sum could wrap and pass: 0xFFFFFFF0 + 0x20 is 0x100000010
    // and refused, but would wrap to 0x10.
    if (uint64_t(archive.size()) + size > 0xFFFFFFFFu)
        return RefuseMember(problem, index, WriteFault::TooLarge);
    if (size > 0 && !archive.Append(bytes, size))
        return RefuseMember(problem, index, WriteFault::NoMemory);
    return ResultOk;
}

} // namespace

Result AppendStoredMember(const ArchiveMember& member, uint32_t index, ArchiveLayout& archive,
                          WriteProblem& problem) {
    if (!member.inSource)
        return AppendOrRefuse(archive, member.bytes, member.size, index, problem);
    // Checked before the append, so a range that does not fit is reported as TooLarge and not as
    // NoMemory.
    if (uint64_t(archive.size()) + member.size > 0xFFFFFFFFu)
        return RefuseMember(problem, index, WriteFault::TooLarge);
    if (!archive.AppendSourceRange(member.sourceOffset, member.size))
        return RefuseMember(problem, index, WriteFault::NoMemory);
    return ResultOk;
}

Result AppendPackedMember(const ArchiveMember& member, uint32_t index, LzwFormChoice choose,
                          LzwEncoder& encoder, ByteBuffer& scratch, ArchiveLayout& archive,
                          WriteProblem& problem) {
    const uint8_t* bytes = member.bytes;
    uint32_t size = member.size;
    // A Diff member takes two passes: its picture is encoded into scratch, then those bytes are
    // packed like a Packed member's. Scratch must therefore stay untouched until Encode returns.
    if (member.storage == MemberStorage::Diff) {
        const PictureSource& picture = member.picture;
        Result diffed = EncodeDiffFromRgba(picture.rgba, picture.width, picture.height, scratch);
        if (diffed == ResultNoMemory)
            return RefuseMember(problem, index, WriteFault::NoMemory);
        if (diffed != ResultOk)
            return RefuseMember(problem, index, WriteFault::PictureTooLarge);
        bytes = scratch.data();
        size = scratch.size();
    }
    if (member.storage == MemberStorage::Stored)
        return AppendStoredMember(member, index, archive, problem);
    // Tests the bytes about to be packed, which for a Diff member are the encoded picture and not
    // member.size.
    if (size == 0)
        return RefuseMember(problem, index, WriteFault::EmptyMember);
    ByteBuffer stored;
    LzwEncoding encoding;
    // The form depends on the size before packing, which is the size a reader gets back after
    // decoding.
    encoding.form = choose(size);
    Result packed = encoder.Encode(bytes, size, encoding, stored);
    if (packed != ResultOk)
        return RefuseMember(problem, index,
                            packed == ResultNoMemory ? WriteFault::NoMemory
                                                     : WriteFault::StorageNotForKind);
    return AppendOrRefuse(archive, stored.data(), stored.size(), index, problem);
}

Result PadForHeads(ArchiveLayout& archive, uint32_t lastOffset, uint32_t headBytes,
                   WriteProblem& problem) {
    // Padding is copied from here, so at most 8 bytes may be missing; headBytes up to 8 keeps to
    // that. With headBytes 8 and a last member of 5 bytes, 3 zeros follow.
    static const uint8_t zeros[8] = {};
    uint32_t have = archive.size() - lastOffset;
    if (have >= headBytes)
        return ResultOk;
    uint32_t missing = headBytes - have;
    return AppendOrRefuse(archive, zeros, missing, NoBaseMember, problem);
}

// Takes the size in 64 bits so that a head too large for 32 bits arrives unwrapped and can be
// refused. NoBaseMember is passed because the fault belongs to no single member.
Result StartArchive(ArchiveLayout& archive, uint64_t headSize, WriteProblem& problem) {
    if (headSize > 0xFFFFFFFFu) {
        archive.Start(0);
        return RefuseMember(problem, NoBaseMember, WriteFault::TooLarge);
    }
    if (!archive.Start(uint32_t(headSize)))
        return RefuseMember(problem, NoBaseMember, WriteFault::NoMemory);
    return ResultOk;
}

bool PackableStorage(MemberStorage storage) {
    return storage == MemberStorage::Stored || storage == MemberStorage::Packed ||
           storage == MemberStorage::Diff;
}

// Covers Stored members only; an empty Packed one is refused in AppendPackedMember.
bool StoredEmpty(const ArchiveMember& member) {
    return member.storage == MemberStorage::Stored && member.size == 0;
}

Result WritePackedMembers(const ArchiveMember* members, uint32_t count,
                          const PackedDirectory& directory, ArchiveLayout& archive,
                          WriteProblem& problem) {
    // Widened before multiplying: 0x08000000 records of 32 bytes need 0x100000000 bytes, which 32
    // bits would turn into 0.
    Result result =
        StartArchive(archive, directory.start + uint64_t(directory.recordSize) * count, problem);
    if (result != ResultOk)
        return result;
    LzwEncoder encoder;
    ByteBuffer scratch;
    uint32_t offset = 0;
    for (uint32_t k = 0; k < count; ++k) {
        offset = archive.size();
        result =
            AppendPackedMember(members[k], k, directory.form, encoder, scratch, archive, problem);
        if (result != ResultOk)
            return result;
        // data() is asked for after the append, so no pointer is held while the archive grows.
        // With start 16 and recordSize 32, record 2 lies at 80.
        directory.fillRecord(members[k], offset, archive.size() - offset,
                             archive.data() + directory.start + directory.recordSize * k);
    }
    // Padding the last member serves the earlier ones too, as they start further from the end. It
    // comes after the records are filled, so no stored size counts the zeros.
    return PadForHeads(archive, offset, directory.headBytes, problem);
}

} // namespace quorlend
