#pragma once
// VCT archives from a member list: no three-byte items, the count, the
// directory, then the members' stored bytes in list order. Packed members
// take the plain form that the kind's listing reads, except a member of
// exactly 7,365,473 bytes, whose plain head would spell "acp": it takes the
// "acp" form, whose first four bytes read as that same size. A name is split
// into a 20-byte base and a 4-byte extension so that the reader builds it
// back exactly, or refused. Empty packed members are refused, and a short
// last member is followed by zero bytes (the listing reads up to 8 head
// bytes of every member).
#include "formats/ArchiveMembers.h"

#include <cstdint>

namespace quorlend {

// The 24 name bytes of a record from which the reader builds `name` back;
// false when no split does.
bool SplitVctName(const char* name, uint8_t* fields);

Result WriteVctArchive(const ArchiveMember* members, uint32_t count, ArchiveLayout& archive,
                       WriteProblem& problem);

} // namespace quorlend
