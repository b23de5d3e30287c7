#pragma once
// Archive fixtures of every container kind. Well-formed archives come from
// the library's own writers (formats/*Writer.h), so each format has one
// writer; the LayOut* functions below lay fields out one by one for the
// archives those writers refuse: hostile, truncated or lying ones.
#include "formats/ArchiveMembers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::testing {

using Bytes = std::vector<uint8_t>;

// The archive `write` lays out from `members`. A list the writer refuses is
// a broken fixture: the member and the reason go to stderr and the program
// stops, so that no test runs on an archive it did not ask for.
Bytes WriteArchiveOrStop(ArchiveWriterFn write, const std::vector<ArchiveMember>& members);

// A VAF archive: the (offset, size) table, then the members in order. The
// last member needs at least 4 bytes (the library's rule).
Bytes WriteVafArchive(const std::vector<Bytes>& members);

// A BIN archive of members already in their stored form: "ACPXPK01", the
// count, one 40-byte record per member (the name zero-padded to 32 bytes),
// then the stored bytes in order, zero bytes after a last member shorter
// than 8 bytes.
struct BinMember {
    std::string name;
    Bytes stored;
};
Bytes WriteBinArchive(const std::vector<BinMember>& members);

// A VCT archive of members already in their stored form: itemCount
// three-byte items, the count, one 32-byte record per member (the name
// padded with spaces to 20 bytes, the extension with underscores to 4), then
// the stored bytes in order. `name` and `extension` must be what the reader
// builds back as "name.extension" (or "name" with no extension).
struct VctMember {
    std::string name;
    std::string extension;
    Bytes stored;
};
Bytes WriteVctArchive(const std::vector<VctMember>& members, uint8_t itemCount = 0);

// Laid out field by field, whatever the members: empty or short last
// members, names that fill their field with no zero byte or that the
// reader builds into something else, no members at all.
Bytes LayOutVafArchive(const std::vector<Bytes>& members);
Bytes LayOutBinArchive(const std::vector<BinMember>& members);
Bytes LayOutVctArchive(const std::vector<VctMember>& members, uint8_t itemCount = 0);

} // namespace quorlend::testing
