#pragma once
// VAF: a headerless table of (offset, size) pairs, ended by the pair whose
// member ends exactly at the end of the file; members are stored unchanged.
#include "formats/ArchiveKindInfo.h"
#include "formats/VafWriter.h"

namespace quorlend {

Result ProbeVaf(const char* path, uint32_t* count);
Result ProbeVaf(FileWindow& window, uint32_t* count);
Result IndexVaf(const ArchiveFile& file, uint32_t archiveSize, uint32_t count,
                ArchiveEntry* entries, KindStateSpace& state);
// A stored member by its first bytes as they are.
Result ClassifyVafMember(const ArchiveFile& file, const ArchiveEntry& entry, MemberType& type);
// Copies the member's filesize bytes from its position into a block of
// that size.
Result CopyVafMember(const MemberSource& source, MovableBlock& block);

struct VafKind : MembersStandAlone {
    static constexpr const char* Name = "VAF";
    static constexpr const char* FilterMask = "*.vaf;*.dat;*.11;*.21;*.22";
    static constexpr const char* Title = "Ostrevane(VAF) Archive";
    static constexpr ProbeFn Probe = ProbeVaf;
    static constexpr IndexFn Index = IndexVaf;
    static constexpr ClassifyMemberFn Classify = ClassifyVafMember;
    static constexpr ProduceMemberFn Produce = CopyVafMember;
    static constexpr ArchiveWriterFn Write = WriteVafArchive;
    static constexpr MemberStorage FileStorage = MemberStorage::Stored;
    static constexpr MemberStorage PictureStorage = MemberStorage::Stored;
    static constexpr bool NamesMembers = false;
};

} // namespace quorlend
