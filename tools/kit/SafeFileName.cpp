/*
 * Runs a member's name through MakeSafeName and returns the result.
 */
#include "tools/kit/SafeFileName.h"

#include "common/SafeName.h"

#include <vector>

namespace quorlend::tool {

std::string SafeFileName(const std::string& memberName, uint32_t position) {
    // Even an empty name leaves 24 bytes, enough for the 15 of "member-XXXXXXXX".
    std::vector<char> safe(memberName.size() + 24);
    uint32_t length =
        MakeSafeName(memberName.c_str(), position, safe.data(), uint32_t(safe.size()));
    return std::string(safe.data(), length);
}

} // namespace quorlend::tool
