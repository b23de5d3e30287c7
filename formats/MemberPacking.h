#pragma once
// What the container writers share: turning one member into its stored
// bytes, and laying the stored bytes of a whole list behind a head whose
// size is known before the first member is packed.
#include "formats/ArchiveMembers.h"
#include "payload/LzwEncoder.h"

namespace quorlend {

// Fails the write: `problem` names member and fault; ResultNoMemory for
// NoMemory, ResultUnknownFormat for every rule of the format.
Result RefuseMember(WriteProblem& problem, uint32_t member, WriteFault fault);

// The header form a kind's reader reads right for decodedSize bytes.
using LzwFormChoice = LzwHeaderForm (*)(uint32_t decodedSize);

// Appends member's stored bytes to `archive`: Stored as given, Packed and
// Diff through `encoder` in the form `choose` picks. Only those three
// storages; the caller has checked the member may use it.
Result AppendPackedMember(const ArchiveMember& member, uint32_t index, LzwFormChoice choose,
                          LzwEncoder& encoder, ByteBuffer& scratch, ByteBuffer& archive,
                          WriteProblem& problem);

// Zero bytes at the end so that every member starts at least `headBytes`
// before it: readers that read a member's head whole, whatever its size.
Result PadForHeads(ByteBuffer& archive, uint32_t lastOffset, uint32_t headBytes,
                   WriteProblem& problem);

// Starts `archive` with headSize zero bytes (the head and directory, filled
// in once the members' places are known).
Result StartArchive(ByteBuffer& archive, uint64_t headSize, WriteProblem& problem);

} // namespace quorlend
