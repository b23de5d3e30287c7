#pragma once
// The project's own writers of archive fixtures, one per container kind.
#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::testing {

using Bytes = std::vector<uint8_t>;

// A VAF archive: the (offset, size) table, then the members in order. The
// last member must not be empty (the table ends with the pair that reaches
// the end of the file).
Bytes WriteVafArchive(const std::vector<Bytes>& members);

// A BIN archive: "ACPXPK01", the count, one 40-byte record per member (the
// name zero-padded to 32 bytes, or cut to 32 without a zero byte), then the
// stored bytes in order.
struct BinMember {
    std::string name;
    Bytes stored;
};
Bytes WriteBinArchive(const std::vector<BinMember>& members);

// A VCT archive: itemCount three-byte items, the count, one 32-byte record
// per member (the name padded with spaces to 20 bytes, the extension with
// underscores to 4), then the stored bytes in order.
struct VctMember {
    std::string name;
    std::string extension;
    Bytes stored;
};
Bytes WriteVctArchive(const std::vector<VctMember>& members, uint8_t itemCount = 0);

} // namespace quorlend::testing
