/*
 * Writes an archive fixture: header, entry table, then the stored bytes back to back in table
 * order.
 */
#include "tests/support/ArchiveWriters.h"
#include "tests/support/ByteWriter.h"

namespace quorlend::testing {

Bytes WriteBinArchive(const std::vector<BinMember>& members) {
    ByteWriter out;
    out.Text("ACPXPK01").Le32(uint32_t(members.size()));
    // Header 12, entries 32 + 4 + 4: with two members the data starts at 92.
    uint32_t offset = uint32_t(12 + 40 * members.size());
    for (const BinMember& member : members) {
        out.Field(member.name, 32).Le32(offset).Le32(uint32_t(member.stored.size()));
        offset += uint32_t(member.stored.size());
    }
    for (const BinMember& member : members)
        out.Bytes(member.stored);
    return out.bytes();
}

} // namespace quorlend::testing
