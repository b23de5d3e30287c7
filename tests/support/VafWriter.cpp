/*
 * Writes a table of offset and size pairs, 8 bytes per member, then the members' bytes in the same
 * order.
 */
#include "tests/support/ArchiveWriters.h"
#include "tests/support/ByteWriter.h"

namespace quorlend::testing {

Bytes WriteVafArchive(const std::vector<Bytes>& members) {
    ByteWriter out;
    // Offsets count from the file's start: with two members the first lies at 16.
    uint32_t offset = uint32_t(8 * members.size());
    for (const Bytes& member : members) {
        out.Le32(offset).Le32(uint32_t(member.size()));
        offset += uint32_t(member.size());
    }
    for (const Bytes& member : members)
        out.Bytes(member);
    return out.bytes();
}

} // namespace quorlend::testing
