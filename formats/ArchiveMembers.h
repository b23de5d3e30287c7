#pragma once
// What an archive is written from: one description per member, in archive
// order, and the one signature every kind's writer has. The writers check
// the whole list against the format's rules before they lay out a byte, so
// a refused list leaves nothing behind and an accepted one reads back,
// member for member, to what it was made from.
#include "common/Result.h"
#include "formats/ArchiveLayout.h"

#include <cstdint>

namespace quorlend {

enum class MemberStorage : uint8_t {
    Stored,    // bytes go into the archive as given (already in the kind's stored form)
    Packed,    // bytes are LZW-packed in the form the kind's reader reads (BIN, VCT)
    Diff,      // picture as a DIFF image, painted where alpha is not 0, then packed (BIN, VCT)
    SmssmFull, // picture as an SMSSM block picture (SMSSM)
    SmssmDifference, // picture as the blocks that differ from member `base` (SMSSM)
};

// RGBA pixels, 4 bytes a pixel, rows top to bottom as the picture is seen.
struct PictureSource {
    uint32_t width = 0;
    uint32_t height = 0;
    const uint8_t* rgba = nullptr;
};

constexpr uint32_t NoBaseMember = 0xFFFFFFFF;

struct ArchiveMember {
    // BIN and VCT: the name as stored, code page 932 bytes with a zero at the
    // end. VAF and SMSSM name members after their offsets and ignore it.
    const char* name = "";
    MemberStorage storage = MemberStorage::Stored;
    const uint8_t* bytes = nullptr; // Stored and Packed
    uint32_t size = 0;
    // Stored: instead of bytes, the size bytes at sourceOffset of the file
    // the layout's ranges come from (a kept member of an old archive). The
    // writer places them without reading them.
    bool inSource = false;
    uint32_t sourceOffset = 0;
    PictureSource picture; // Diff, SmssmFull, SmssmDifference
    // SMSSM: the member this one is drawn on (SmssmDifference: required; a
    // Stored picture keeps its link through it), NoBaseMember for none.
    uint32_t base = NoBaseMember;
};

enum class WriteFault : uint8_t {
    None,
    NoMembers, // every kind's reader refuses an archive without members
    NoMemory,
    TooLarge,           // a count, offset or size would not fit 32 bits
    StorageNotForKind,  // the kind cannot store a member this way
    EmptyMember,        // the reader refuses to decode an empty packed member
    LastMemberTooShort, // VAF: the last member needs 4 bytes (its signature is read)
    NameTooLong,        // does not fit the kind's name fields
    NameNotStorable,    // characters the name fields cannot hold (space, '_' in an extension...)
    PictureTooLarge,    // beyond what the kind's picture coding holds
    BadBase,            // SMSSM: no such member, itself, a loop, or not given as a picture
    BaseGridDiffers,    // SMSSM: a difference picture's block grid is not its base's
    StoredTooShort,     // SMSSM: a stored picture shorter than its 8-byte header
};

// Which member a refusal is about (NoBaseMember when it is about the whole list).
struct WriteProblem {
    uint32_t member = NoBaseMember;
    WriteFault fault = WriteFault::None;
};

const char* WriteFaultText(WriteFault fault);

// Every kind's writer: lays the archive of members[0..count) out in
// `archive` (started anew). ResultOk, or ResultUnknownFormat (a rule of the
// format refuses the list) or ResultNoMemory, with `problem` saying which
// member and why; on failure `archive` holds nothing meant to be kept.
using ArchiveWriterFn = Result (*)(const ArchiveMember* members, uint32_t count,
                                   ArchiveLayout& archive, WriteProblem& problem);

} // namespace quorlend
