#pragma once
// Member names come from the archive: before one becomes a file name it is
// made safe, so that extraction never writes outside the chosen folder.
#include <cstdint>
#include <string>

namespace quorlend::tool {

// The member's UTF-8 name made safe by the rule the module's extraction to a
// folder uses too (common/SafeName.h): separators, drive colons and control
// characters become '_', Windows device names and trailing dots or spaces
// get a '_', and an empty name, "." or ".." becomes "member-XXXXXXXX" after
// the member's position.
std::string SafeFileName(const std::string& memberName, uint32_t position);

} // namespace quorlend::tool
