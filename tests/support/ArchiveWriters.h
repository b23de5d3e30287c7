#pragma once
// The project's own writers of archive fixtures, one per container kind.
#include <cstdint>
#include <vector>

namespace quorlend::testing {

using Bytes = std::vector<uint8_t>;

// A VAF archive: the (offset, size) table, then the members in order. The
// last member must not be empty (the table ends with the pair that reaches
// the end of the file).
Bytes WriteVafArchive(const std::vector<Bytes>& members);

} // namespace quorlend::testing
