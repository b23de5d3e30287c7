#pragma once
// Whether a path names a file the tool can read as an archive.
#include <string>

namespace quorlend::tool {

// What keeps path from being read as a file ("" when nothing does): the
// system's reason, or that it is a folder or no regular file.
std::string WhyNotReadable(const std::string& path);

} // namespace quorlend::tool
