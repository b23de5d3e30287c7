#pragma once
// SMSSM: a 16-byte header beginning "SMSSM PIC", a table of picture offsets
// closed by the file size and 0xFFFFFFFF, one 16-bit reference number per
// picture, then the block-coded pictures. Each picture is listed as the
// 24-bit BMP file it decodes to.
#include "formats/ArchiveKindInfo.h"

namespace quorlend {

Result ProbeSmssm(const char* path, uint32_t* count);
Result ProbeSmssm(FileWindow& window, uint32_t* count);
Result IndexSmssm(const ArchiveFile& file, uint32_t archiveSize, uint32_t count,
                  ArchiveEntry* entries);
// Composes entry entryIndex of entries[0, entryCount), after its chain of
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
                         const ArchiveEntry* entries, uint32_t entryCount,
                         const ArchiveFile& archiveFile, SmssmChainKeep* keep = nullptr,
                         MemberProblem* problem = nullptr);
// The extraction step: the member into the frame's block of its filesize.
// Every SMSSM member is a picture.
Result ClassifySmssmMember(const ArchiveFile& file, const ArchiveEntry& entry, MemberType& type);
Result ComposeSmssmMember(const MemberSource& source, MovableBlock& block);

} // namespace quorlend
