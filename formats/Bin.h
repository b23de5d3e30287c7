#pragma once
// BIN: "ACPXPK01", a member count and 40-byte directory records (a 32-byte
// name, offset, stored size); every member is an LZW member stream.
#include "formats/ArchiveKindInfo.h"
#include "formats/BinWriter.h"
#include "formats/LzwMember.h"

namespace quorlend {

constexpr uint32_t BinDirectoryStart = 12;
constexpr uint32_t BinRecordSize = 40;
constexpr uint32_t BinNameSize = 32;

Result ProbeBin(const char* path, uint32_t* count);
Result ProbeBin(FileWindow& window, uint32_t* count);
// Lists each member with the size extraction will deliver: the stored size,
// the "acp" form's decoded size, or the BMP file size of a DIFF image, which
// it learns by decoding the member's first 32 bytes. A member that declares
// more than its codes can produce is listed as empty (its extraction fails);
// one whose first bytes cannot be decoded fails the listing.
Result IndexBin(const ArchiveFile& file, uint32_t archiveSize, uint32_t count,
                ArchiveEntry* entries, KindStateSpace& state);

struct BinKind : MembersStandAlone {
    static constexpr const char* Name = "BIN";
    static constexpr const char* FilterMask = "*.bin";
    static constexpr const char* Title = "Ostrevane(BIN) Archive";
    static constexpr ProbeFn Probe = ProbeBin;
    static constexpr IndexFn Index = IndexBin;
    static constexpr ClassifyMemberFn Classify = ClassifyLzwMember;
    static constexpr ProduceMemberFn Produce = ProduceLzwMember;
    static constexpr ArchiveWriterFn Write = WriteBinArchive;
    static constexpr MemberStorage FileStorage = MemberStorage::Packed;
    static constexpr MemberStorage PictureStorage = MemberStorage::Diff;
    static constexpr bool NamesMembers = true;
};

} // namespace quorlend
