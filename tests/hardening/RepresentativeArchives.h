#pragma once
// One small archive per container kind, made by the project's own writers,
// with the forms each kind's members take. The sweeps, the stress and the
// fuzz seeds all start from these.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace quorlend::hardening {

struct RepresentativeArchive {
    std::string kind;     // "VAF", "BIN", ...
    std::string fileName; // as a host would see it, with the kind's extension
    std::vector<uint8_t> bytes;
};

// For test names and failure messages: the kind alone, not the bytes.
inline void PrintTo(const RepresentativeArchive& archive, std::ostream* out) {
    *out << archive.kind;
}

// Kinds whose writers exist, in probe order.
std::vector<RepresentativeArchive> RepresentativeArchives();

// A one-member VAF archive, unlike any representative: what the cache holds
// before a call on a representative, so that a failed load can be told from
// a successful one.
RepresentativeArchive PreviousArchive();

} // namespace quorlend::hardening
