#pragma once
// What list and info tell about the members of an open archive.
#include "formats/Archive.h"
#include "formats/MemberType.h"
#include "tools/kit/Reporter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::tool {

struct ListedMember {
    uint32_t entryIndex = 0;
    std::string name; // UTF-8
    bool nameReplaced = false;
    std::string nameBytes; // as the archive spells it
    bool classified = false;
    MemberType type = MemberType::Data;
};

// Every member's name; its type too when classify is set (that reads the
// member's first bytes). False, told the reporter, when a member's type
// cannot be read; the others are listed.
bool ListMembers(Archive& archive, bool classify, Reporter& reporter,
                 std::vector<ListedMember>& members);

} // namespace quorlend::tool
