#pragma once
// SMSSM: a 16-byte header beginning "SMSSM PIC", a table of picture offsets
// closed by the file size and 0xFFFFFFFF, one 16-bit reference number per
// picture, then the block-coded pictures. Each picture is listed as the
// 24-bit BMP file it decodes to.
#include "formats/ArchiveKinds.h"

namespace quorlend {

Result ProbeSmssm(const char* path, uint32_t* count);
Result IndexSmssm(const ArchiveFile& file, uint32_t archiveSize, uint32_t count,
                  ArchiveEntry* entries);
// Decodes the member, after its chain of base pictures, into the frame's
// block of the member's filesize.
Result ComposeSmssmMember(const MemberSource& source, MovableBlock& block, uint8_t* output);

} // namespace quorlend
