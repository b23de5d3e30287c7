/*
 * Lays out VAF, BIN and VCT archives byte by byte, without asking whether a reader would accept
 * the members. Each function writes its table first, with a running offset, and then the data;
 * both loops must go through the members in the same order or the offsets point at the wrong
 * bytes.
 */
#include "tests/support/ArchiveWriters.h"
#include "tests/support/ByteWriter.h"

namespace quorlend::testing {

Bytes LayOutVafArchive(const std::vector<Bytes>& members) {
    ByteWriter out;
    // Data starts after 8 bytes per member: sizes 5 and 3 give the entries (16, 5) and (21, 3).
    uint32_t offset = uint32_t(8 * members.size());
    for (const Bytes& member : members) {
        out.Le32(offset).Le32(uint32_t(member.size()));
        offset += uint32_t(member.size());
    }
    for (const Bytes& member : members)
        out.Bytes(member);
    return out.bytes();
}

Bytes LayOutBinArchive(const std::vector<BinMember>& members) {
    ByteWriter out;
    out.Text("ACPXPK01").Le32(uint32_t(members.size()));
    uint32_t offset = uint32_t(12 + 40 * members.size());
    for (const BinMember& member : members) {
        out.Field(member.name, 32).Le32(offset).Le32(uint32_t(member.stored.size()));
        offset += uint32_t(member.stored.size());
    }
    for (const BinMember& member : members)
        out.Bytes(member.stored);
    return out.bytes();
}

Bytes LayOutVctArchive(const std::vector<VctMember>& members, uint8_t itemCount) {
    ByteWriter out;
    out.U8(itemCount);
    for (uint32_t i = 0; i < itemCount; ++i)
        out.U8(0xA0).U8(uint8_t(i)).U8(0x5A);
    out.Le32(uint32_t(members.size()));
    // Taken before the records are written: two items and one member give 11 + 32 = 43.
    uint32_t offset = uint32_t(out.size() + 32 * members.size());
    for (const VctMember& member : members) {
        out.Field(member.name, 20, ' ').Field(member.extension, 4, '_');
        out.Le32(offset).Le32(uint32_t(member.stored.size()));
        offset += uint32_t(member.stored.size());
    }
    for (const VctMember& member : members)
        out.Bytes(member.stored);
    return out.bytes();
}

} // namespace quorlend::testing
