#include "formats/MemberPacking.h"

#include "common/BmpFile.h"
#include "payload/DiffEncoder.h"
#include "payload/DiffToBmp.h"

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
    case WriteFault::DiffLargerThanBmp:
        return "its DIFF image is larger than the BMP file it becomes, and the archive's "
               "listing would cut it there: store the picture as a file, or with fewer gaps";
    }
    return "unknown fault";
}

namespace {

Result AppendOrRefuse(ArchiveLayout& archive, const uint8_t* bytes, uint32_t size, uint32_t index,
                      WriteProblem& problem) {
    if (uint64_t(archive.size()) + size > 0xFFFFFFFFu)
        return RefuseMember(problem, index, WriteFault::TooLarge);
    if (size > 0 && !archive.Append(bytes, size))
        return RefuseMember(problem, index, WriteFault::NoMemory);
    return ResultOk;
}

bool PaintsEveryPixel(const PictureSource& picture) {
    const size_t pixels = size_t(picture.width) * picture.height;
    for (size_t p = 0; p < pixels; ++p)
        if (picture.rgba[4 * p + 3] == 0)
            return false;
    return true;
}

// The 24-bit BMP file of the picture, as the DIFF conversion lays out the
// same pixels: rows bottom first, blue, green, red, zeros to the stride.
Result MakeBmpOfPicture(const PictureSource& picture, uint32_t size, ByteBuffer& bmp) {
    bmp.Clear();
    if (!bmp.Reserve(size))
        return ResultNoMemory;
    std::memset(bmp.data(), 0, size);
    WriteBmpHeader(bmp.data(), size, picture.width, picture.height, 24);
    const uint32_t stride = BmpRowStride(picture.width, 24);
    for (uint32_t y = 0; y < picture.height; ++y) {
        const uint8_t* in = picture.rgba + size_t(4) * picture.width * y;
        uint8_t* out = bmp.data() + BmpHeaderSize + size_t(stride) * (picture.height - 1 - y);
        for (uint32_t x = 0; x < picture.width; ++x, in += 4, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    bmp.SetSize(size);
    return ResultOk;
}

// Fits the DIFF image in scratch to a listing that cuts it at the size of
// its BMP file (see PackedDirectory).
WriteFault FitDiffToListing(const PictureSource& picture, ByteBuffer& scratch) {
    uint32_t bmpSize = 0;
    if (!DiffBmpFileSize(scratch.data(), bmpSize))
        return WriteFault::PictureTooLarge; // the encoder makes no such image
    if (scratch.size() <= bmpSize)
        return WriteFault::None;
    // The encoder ends every image with the end operation, which the
    // conversion does not need when the data ends there.
    constexpr uint32_t EndOperationBytes = 2;
    const uint8_t* end = scratch.data() + scratch.size() - EndOperationBytes;
    if (end[0] == 0 && end[1] == 1 && scratch.size() - EndOperationBytes <= bmpSize) {
        scratch.SetSize(scratch.size() - EndOperationBytes);
        return WriteFault::None;
    }
    if (!PaintsEveryPixel(picture))
        return WriteFault::DiffLargerThanBmp;
    return MakeBmpOfPicture(picture, bmpSize, scratch) == ResultOk ? WriteFault::None
                                                                   : WriteFault::NoMemory;
}

} // namespace

Result AppendStoredMember(const ArchiveMember& member, uint32_t index, ArchiveLayout& archive,
                          WriteProblem& problem) {
    if (!member.inSource)
        return AppendOrRefuse(archive, member.bytes, member.size, index, problem);
    if (uint64_t(archive.size()) + member.size > 0xFFFFFFFFu)
        return RefuseMember(problem, index, WriteFault::TooLarge);
    if (!archive.AppendSourceRange(member.sourceOffset, member.size))
        return RefuseMember(problem, index, WriteFault::NoMemory);
    return ResultOk;
}

Result AppendPackedMember(const ArchiveMember& member, uint32_t index,
                          const PackedDirectory& directory, LzwEncoder& encoder,
                          ByteBuffer& scratch, ArchiveLayout& archive, WriteProblem& problem) {
    const uint8_t* bytes = member.bytes;
    uint32_t size = member.size;
    if (member.storage == MemberStorage::Diff) {
        const PictureSource& picture = member.picture;
        Result diffed = EncodeDiffFromRgba(picture.rgba, picture.width, picture.height, scratch);
        if (diffed == ResultNoMemory)
            return RefuseMember(problem, index, WriteFault::NoMemory);
        if (diffed != ResultOk)
            return RefuseMember(problem, index, WriteFault::PictureTooLarge);
        if (directory.diffCutAtBmpSize) {
            const WriteFault fitted = FitDiffToListing(picture, scratch);
            if (fitted != WriteFault::None)
                return RefuseMember(problem, index, fitted);
        }
        bytes = scratch.data();
        size = scratch.size();
    }
    if (member.storage == MemberStorage::Stored)
        return AppendStoredMember(member, index, archive, problem);
    if (size == 0)
        return RefuseMember(problem, index, WriteFault::EmptyMember);
    ByteBuffer stored;
    LzwEncoding encoding;
    encoding.form = directory.form(size);
    Result packed = encoder.Encode(bytes, size, encoding, stored);
    if (packed != ResultOk)
        return RefuseMember(problem, index,
                            packed == ResultNoMemory ? WriteFault::NoMemory
                                                     : WriteFault::StorageNotForKind);
    return AppendOrRefuse(archive, stored.data(), stored.size(), index, problem);
}

Result PadForHeads(ArchiveLayout& archive, uint32_t lastOffset, uint32_t headBytes,
                   WriteProblem& problem) {
    static const uint8_t zeros[8] = {};
    uint32_t have = archive.size() - lastOffset;
    if (have >= headBytes)
        return ResultOk;
    uint32_t missing = headBytes - have;
    return AppendOrRefuse(archive, zeros, missing, NoBaseMember, problem);
}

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

bool StoredEmpty(const ArchiveMember& member) {
    return member.storage == MemberStorage::Stored && member.size == 0;
}

Result WritePackedMembers(const ArchiveMember* members, uint32_t count,
                          const PackedDirectory& directory, ArchiveLayout& archive,
                          WriteProblem& problem) {
    Result result =
        StartArchive(archive, directory.start + uint64_t(directory.recordSize) * count, problem);
    if (result != ResultOk)
        return result;
    LzwEncoder encoder;
    ByteBuffer scratch;
    uint32_t offset = 0;
    for (uint32_t k = 0; k < count; ++k) {
        offset = archive.size();
        result = AppendPackedMember(members[k], k, directory, encoder, scratch, archive, problem);
        if (result != ResultOk)
            return result;
        directory.fillRecord(members[k], offset, archive.size() - offset,
                             archive.data() + directory.start + directory.recordSize * k);
    }
    return PadForHeads(archive, offset, directory.headBytes, problem);
}

} // namespace quorlend
