#pragma once
// VCT: a byte n and n three-byte items (not read), a member count and 32-byte
// directory records (a 20-character name, a 4-character extension, offset,
// stored size); every member is an LZW member stream of the plain form.
#include "formats/ArchiveKindInfo.h"
#include "formats/LzwMember.h"
#include "formats/VctWriter.h"

namespace quorlend {

constexpr uint32_t VctRecordSize = 32;
constexpr uint32_t VctNameSize = 20;
constexpr uint32_t VctExtensionSize = 4;

Result ProbeVct(const char* path, uint32_t* count);
Result ProbeVct(FileWindow& window, uint32_t* count);
// Lists each member with the size extraction delivers: the decoded size its
// head declares (plain or "acp" form), or for a DIFF image the size of its
// BMP file, learnt from its first decoded bytes. A damaged member (one that
// decodes to nothing) is listed with size 0 and does not fail the listing; a
// read of the file that fails does.
Result IndexVct(const ArchiveFile& file, uint32_t archiveSize, uint32_t count,
                ArchiveEntry* entries, KindStateSpace& state);

// The member name of a record: the name up to its first space or zero byte,
// then, unless the extension (up to its first underscore or zero byte) is
// empty, a full stop when it does not begin with one, and the extension.
void BuildVctName(char* filename, const uint8_t* record);

struct VctKind : MembersStandAlone {
    static constexpr const char* Name = "VCT";
    static constexpr const char* FilterMask = "*.vct";
    static constexpr const char* Title = "Ostrevane(VCT) Archive";
    static constexpr ProbeFn Probe = ProbeVct;
    static constexpr IndexFn Index = IndexVct;
    static constexpr ClassifyMemberFn Classify = ClassifyLzwMember;
    static constexpr ProduceMemberFn Produce = ProduceLzwMember;
    static constexpr ArchiveWriterFn Write = WriteVctArchive;
    static constexpr MemberStorage FileStorage = MemberStorage::Packed;
    static constexpr MemberStorage PictureStorage = MemberStorage::Diff;
    static constexpr bool NamesMembers = true;
};

} // namespace quorlend
