#pragma once
// SMSSM: a 16-byte header beginning "SMSSM PIC", a table of picture offsets
// closed by the file size and 0xFFFFFFFF, one 16-bit reference number per
// picture, then the block-coded pictures. Each picture is listed as the
// 24-bit BMP file it decodes to.
#include "formats/ArchiveKindInfo.h"
#include "formats/SmssmChainKeep.h"
#include "formats/SmssmWriter.h"

namespace quorlend {

// What an SMSSM index keeps beyond its entries: each picture's base (the
// entry it is a difference to, or -1), in the space after the state, and the
// chain keep, which extraction renews.
class SmssmIndexState final : public KindState {
public:
    // Room for the state and count bases; false when it passes 32 bits.
    static bool Bytes(uint32_t count, uint32_t* bytes);
    explicit SmssmIndexState(uint32_t count);

    void ReleaseKept() override { chainKeep_.Release(); }

    int32_t* bases() { return reinterpret_cast<int32_t*>(this + 1); }
    const int32_t* bases() const { return reinterpret_cast<const int32_t*>(this + 1); }
    uint32_t count() const { return count_; }
    SmssmChainKeep& chainKeep() { return chainKeep_; }

private:
    uint32_t count_;
    SmssmChainKeep chainKeep_;
};
static_assert(sizeof(SmssmIndexState) % alignof(int32_t) == 0, "the bases follow the state");

Result ProbeSmssm(const char* path, uint32_t* count);
Result ProbeSmssm(FileWindow& window, uint32_t* count);
// Fills the entries and makes the SmssmIndexState with every picture's base.
Result IndexSmssm(const ArchiveFile& file, uint32_t archiveSize, uint32_t count,
                  ArchiveEntry* entries, KindStateSpace& state);
// The base of entry entryIndex of an SMSSM index, or -1.
int32_t SmssmBaseOf(const KindState* state, uint32_t entryIndex);
// Composes entry entryIndex of entries[0, entryCount), whose bases are
// bases[0, entryCount), after its chain of
// base pictures, into bmpFile[0, bmpLength) (ComposeSmssmPicture). Besides
// what the composition refuses, ResultUnknownFormat for an index or base
// index outside the table and a chain that returns to a picture already on it,
// before anything is read. With a keep (which must belong to these entries),
// a picture kept from the chain is composed on instead of the levels up to
// it, and the member is kept when another picture is drawn on it; the bytes
// are those of a composition without a keep, and a keep that cannot get its
// block keeps nothing but fails nothing. On failure *problem, when given,
// says why.
Result ComposeSmssmEntry(uint8_t* bmpFile, uint32_t bmpLength, uint32_t entryIndex,
                         const ArchiveEntry* entries, const int32_t* bases, uint32_t entryCount,
                         const ArchiveFile& archiveFile, SmssmChainKeep* keep = nullptr,
                         MemberProblem* problem = nullptr);
// Every SMSSM member is a picture.
Result ClassifySmssmMember(const ArchiveFile& file, const ArchiveEntry& entry, MemberType& type);
// The extraction step: the member into a block of its listed filesize,
// composed on the index's chain keep.
Result ComposeSmssmMember(const MemberSource& source, MovableBlock& block);

struct SmssmKind {
    static constexpr const char* Name = "SMSSM";
    static constexpr const char* FilterMask = "*.dat";
    static constexpr const char* Title = "Ostrevane(SMSSM) Archive";
    static constexpr ProbeFn Probe = ProbeSmssm;
    static constexpr StateBytesFn StateBytes = SmssmIndexState::Bytes;
    static constexpr IndexFn Index = IndexSmssm;
    static constexpr ClassifyMemberFn Classify = ClassifySmssmMember;
    static constexpr ProduceMemberFn Produce = ComposeSmssmMember;
    static constexpr DrawnOnFn DrawnOn = SmssmBaseOf;
    static constexpr bool StandAlone = false;
    static constexpr ArchiveWriterFn Write = WriteSmssmArchive;
    static constexpr MemberStorage FileStorage = MemberStorage::SmssmFull;
    static constexpr MemberStorage PictureStorage = MemberStorage::SmssmFull;
    static constexpr bool NamesMembers = false;
};

} // namespace quorlend
