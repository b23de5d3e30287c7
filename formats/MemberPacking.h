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

// Appends the bytes of a Stored member (given, or its range of the source)
// to `archive`; TooLarge past 4 GiB - 1.
Result AppendStoredMember(const ArchiveMember& member, uint32_t index, ArchiveLayout& archive,
                          WriteProblem& problem);

// Appends member's stored bytes to `archive`: Stored as given, Packed and
// Diff through `encoder` in the form `choose` picks. Only those three
// storages; the caller has checked the member may use it.
Result AppendPackedMember(const ArchiveMember& member, uint32_t index, LzwFormChoice choose,
                          LzwEncoder& encoder, ByteBuffer& scratch, ArchiveLayout& archive,
                          WriteProblem& problem);

// Zero bytes at the end so that every member starts at least `headBytes`
// before it: readers that read a member's head whole, whatever its size.
Result PadForHeads(ArchiveLayout& archive, uint32_t lastOffset, uint32_t headBytes,
                   WriteProblem& problem);

// Whether a member may be stored so by a kind that packs its members with
// LZW (or keeps them as given); an empty member it cannot store.
bool PackableStorage(MemberStorage storage);
bool StoredEmpty(const ArchiveMember& member);

// A kind whose members lie one after another behind a table of records of
// one size, one record per member, each holding the member's name, offset
// and stored size as fillRecord writes them.
struct PackedDirectory {
    uint32_t start; // where record 0 begins
    uint32_t recordSize;
    uint32_t headBytes; // what the reader reads of every member's head
    LzwFormChoice form;
    void (*fillRecord)(const ArchiveMember& member, uint32_t offset, uint32_t size,
                       uint8_t* record);
};

// Starts `archive` with the head and the table of records (zeros, for the
// caller to fill the head), packs every member behind them, fills each
// record and pads the file for the readers' heads.
Result WritePackedMembers(const ArchiveMember* members, uint32_t count,
                          const PackedDirectory& directory, ArchiveLayout& archive,
                          WriteProblem& problem);

// Starts `archive` with headSize zero bytes (the head and directory, filled
// in once the members' places are known).
Result StartArchive(ArchiveLayout& archive, uint64_t headSize, WriteProblem& problem);

} // namespace quorlend
