#pragma once
// The members that "extract --member NAME..." names in one archive.
#include "formats/Archive.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::tool {

struct MemberSelection {
    std::vector<uint32_t> entries;     // in the order the names were given, each once
    std::vector<std::string> notFound; // names no member has
};

// A name selects every member whose name is exactly it, as the archive's
// bytes or as UTF-8; only when none is, every member whose UTF-8 name it is
// without regard to the case of the letters A-Z (in UTF-8 no byte of another
// character looks like one, as a trail byte of code page 932 can).
MemberSelection SelectMembers(const Archive& archive, const std::vector<std::string>& names);

} // namespace quorlend::tool
