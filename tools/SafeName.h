#pragma once
// Member names come from the archive: before one becomes a file name it is
// made safe, so that extraction never writes outside the chosen folder.
#include <cstdint>
#include <string>

namespace quorlend::tool {

// The name with every path separator, drive colon and control character
// replaced by '_'; an empty name, "." or ".." becomes "member-XXXXXXXX"
// after the member's position.
std::string SafeFileName(const std::string& memberName, uint32_t position);

} // namespace quorlend::tool
