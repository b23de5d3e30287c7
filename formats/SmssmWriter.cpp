/*
 * Builds the archive in two passes over the member list. CheckPicture goes over every member
 * before anything is written, so AppendPicture can index a difference picture's base without
 * testing it again. StartArchive then makes room for the header and both tables, and each picture
 * is encoded and appended behind them, its offset and reference number being stored back into the
 * tables. The signature and the two closing table words go in last, since the file size is known
 * only then.
 */
#include "formats/SmssmWriter.h"

#include "common/BmpFile.h"
#include "common/ByteOrder.h"
#include "common/ScratchMemory.h"
#include "formats/MemberPacking.h"
#include "smssm/SmssmEncoder.h"

#include <cstring>

namespace quorlend {
namespace {

constexpr uint32_t SmssmTableStart = 16;
constexpr uint32_t SmssmPictureHeaderBytes = 8;
// The highest base index that can be written is 0xFFFE, stored as 0xFFFF. Index 0xFFFF would wrap
// to 0, which stands for no base, so the checks refuse a base at or above this value.
constexpr uint32_t LargestReference = 0xFFFF; // reference numbers are 16-bit, base + 1

bool IsPicture(MemberStorage storage) {
    return storage == MemberStorage::SmssmFull || storage == MemberStorage::SmssmDifference;
}

// Rounds up to whole blocks: a side of 17 gives 24 / 8 = 3 blocks, a side of 16 gives 23 / 8 = 2.
uint32_t BlocksFor(uint32_t side) {
    return (side + 7) / 8;
}

// The decoder's pixel area of a picture. The decoder fills the BMP file's
// pixel bytes as its area (rows of 24 * blocksAcross bytes) and the BMP file
// shows them as its own rows, bottom row first, so the picture goes in as
// the BMP file's rows: blue, green, red, each row padded to 4 bytes, the
// rest black.
bool FillPixelArea(const PictureSource& picture, ScratchBlock& area, SmssmPixelArea& pixels) {
    pixels.blocksAcross = BlocksFor(picture.width);
    pixels.blocksDown = BlocksFor(picture.height);
    // The rows are spaced by the BMP stride and not by the area's own row length. A picture 10
    // pixels wide has rows 32 bytes apart, although its two blocks across make an area row of 48
    // bytes.
    const uint32_t rowBytes = BmpRowStride(picture.width, 24);
    if (!area.Allocate(24 * pixels.blocksAcross * 8 * pixels.blocksDown, true))
        return false;
    for (uint32_t y = 0; y < picture.height; ++y) {
        // Row y of the area is taken from the bottom of the source: y = 0 reads row height - 1.
        const uint8_t* in = picture.rgba + size_t(4) * picture.width * (picture.height - 1 - y);
        uint8_t* out = area.data() + size_t(rowBytes) * y;
        for (uint32_t x = 0; x < picture.width; ++x, in += 4, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    pixels.bytes = area.data();
    return true;
}

// Checks member k's picture and, for a difference picture, its chain down
// to a full picture.
WriteFault CheckPicture(const ArchiveMember* members, uint32_t count, uint32_t k) {
    const ArchiveMember& member = members[k];
    if (member.storage == MemberStorage::Stored) {
        if (member.size < SmssmPictureHeaderBytes)
            return WriteFault::StoredTooShort;
        // A stored member's base may be any other member within range, even another stored one,
        // because no pixels are compared for it.
        if (member.base != NoBaseMember &&
            (member.base >= count || member.base == k || member.base >= LargestReference))
            return WriteFault::BadBase;
        return WriteFault::None;
    }
    if (!IsPicture(member.storage))
        return WriteFault::StorageNotForKind;
    const PictureSource& picture = member.picture;
    if (picture.width == 0 || picture.height == 0)
        return WriteFault::EmptyMember;
    if (picture.width > SmssmLargestSide || picture.height > SmssmLargestSide)
        return WriteFault::PictureTooLarge;
    uint32_t at = k;
    // A chain without a repeat has at most count - 1 links, so a member that is still a difference
    // after count steps lies on or leads into a loop. With two members based on each other, the
    // third pass finds steps == 2 and refuses. A Stored base is refused too, as the chain has to
    // end in a picture given as pixels.
    for (uint32_t steps = 0; members[at].storage == MemberStorage::SmssmDifference; ++steps) {
        uint32_t base = members[at].base;
        if (steps == count || base >= count || base >= LargestReference || base == at ||
            !IsPicture(members[base].storage))
            return WriteFault::BadBase;
        at = base;
    }
    // Comparing with the direct base is enough: the caller runs this check on every member, so
    // each link of a chain gets the same comparison.
    if (member.storage == MemberStorage::SmssmDifference) {
        const PictureSource& base = members[member.base].picture;
        if (base.width != picture.width || base.height != picture.height)
            return WriteFault::BaseGridDiffers;
    }
    return WriteFault::None;
}

Result AppendPicture(const ArchiveMember* members, uint32_t k, ByteBuffer& scratch,
                     ArchiveLayout& archive, WriteProblem& problem) {
    const ArchiveMember& member = members[k];
    if (member.storage == MemberStorage::Stored)
        return AppendStoredMember(member, k, archive, problem);
    SmssmEncoding encoding;
    encoding.width = uint16_t(member.picture.width);
    encoding.height = uint16_t(member.picture.height);
    ScratchBlock targetArea;
    SmssmPixelArea target;
    if (!FillPixelArea(member.picture, targetArea, target))
        return RefuseMember(problem, k, WriteFault::NoMemory);
    Result encoded = ResultOk;
    if (member.storage == MemberStorage::SmssmFull) {
        encoded = EncodeSmssmFullPicture(target, encoding, scratch);
    } else {
        // The base's pixels come from the member list, not from decoding what was written; the
        // coding is lossless, so both are the same.
        ScratchBlock baseArea;
        SmssmPixelArea base;
        if (!FillPixelArea(members[member.base].picture, baseArea, base))
            return RefuseMember(problem, k, WriteFault::NoMemory);
        encoding.differenceFlag = 1;
        encoded = EncodeSmssmDifferencePicture(base, target, encoding, scratch);
    }
    if (encoded != ResultOk)
        return RefuseMember(problem, k,
                            encoded == ResultNoMemory ? WriteFault::NoMemory
                                                      : WriteFault::PictureTooLarge);
    // Offsets and the closing file size are 32-bit fields. The sum is made in 64 bits so that it
    // cannot wrap before the comparison.
    if (uint64_t(archive.size()) + scratch.size() > 0xFFFFFFFFu)
        return RefuseMember(problem, k, WriteFault::TooLarge);
    if (!archive.Append(scratch.data(), scratch.size()))
        return RefuseMember(problem, k, WriteFault::NoMemory);
    return ResultOk;
}

} // namespace

Result WriteSmssmArchive(const ArchiveMember* members, uint32_t count, ArchiveLayout& archive,
                         WriteProblem& problem) {
    if (count == 0)
        return RefuseMember(problem, NoBaseMember, WriteFault::NoMembers);
    for (uint32_t k = 0; k < count; ++k) {
        WriteFault fault = CheckPicture(members, count, k);
        if (fault != WriteFault::None)
            return RefuseMember(problem, k, fault);
    }
    // The 8 bytes are the two closing words of the offset table. With three pictures the reference
    // numbers start at 16 + 12 + 8 = 36 and the first picture at 42.
    const uint64_t referencesAt = SmssmTableStart + 4 * uint64_t(count) + 8;
    Result started = StartArchive(archive, referencesAt + 2 * uint64_t(count), problem);
    if (started != ResultOk)
        return started;
    ByteBuffer scratch;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t offset = archive.size();
        Result appended = AppendPicture(members, k, scratch, archive, problem);
        if (appended != ResultOk)
            return appended;
        // Fetched again after each append, since a pointer taken earlier would be stale if the
        // archive's bytes moved as it grew.
        uint8_t* table = archive.data();
        StoreLe32(table + SmssmTableStart + 4 * k, offset);
        uint32_t base = members[k].base;
        StoreLe16(table + referencesAt + 2 * k, uint16_t(base == NoBaseMember ? 0 : base + 1));
    }
    uint8_t* table = archive.data();
    std::memcpy(table, "SMSSM PIC", 9);
    // The file size stands where one more offset would, so the last picture's end can be read from
    // the table like the others'.
    StoreLe32(table + SmssmTableStart + 4 * count, archive.size());
    StoreLe32(table + SmssmTableStart + 4 * count + 4, 0xFFFFFFFFu);
    return ResultOk;
}

} // namespace quorlend
