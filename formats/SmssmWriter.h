#pragma once
// SMSSM archives from a member list: the signature, the offset table closed
// by the file size and FF FF FF FF, the reference numbers, then the pictures
// in list order. Pictures are coded lossless (smssm/SmssmEncoder.h): a full
// picture whole, a difference picture as the blocks that differ from its
// base, whose chain must end in a full picture given with the list and
// whose size it must share. Stored members are picture members as they
// were, linked to their base by number.
#include "formats/ArchiveMembers.h"

namespace quorlend {

// The widest and tallest picture the block grid holds: 255 blocks of 8.
constexpr uint32_t SmssmLargestSide = 255 * 8;

Result WriteSmssmArchive(const ArchiveMember* members, uint32_t count, ArchiveLayout& archive,
                         WriteProblem& problem);

} // namespace quorlend
