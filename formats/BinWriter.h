#pragma once
// BIN archives from a member list: "ACPXPK01", the count, the directory,
// then the members' stored bytes in list order. Packed members take the
// "acp" form, whose listing gives their decoded size in every reader of the
// kind; names are stored as given (code page 932) and must leave their
// 32-byte field a zero byte. Empty packed members are refused (they decode
// to nothing), and a short last member is followed by zero bytes, since the
// listing reads 8 head bytes of every member.
#include "formats/ArchiveMembers.h"

namespace quorlend {

Result WriteBinArchive(const ArchiveMember* members, uint32_t count, ArchiveLayout& archive,
                       WriteProblem& problem);

} // namespace quorlend
