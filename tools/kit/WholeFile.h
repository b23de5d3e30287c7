#pragma once
// Files read and written whole by path, for the archives the tool writes
// and the files they are made of: read through the system's calls for any
// name it holds (the wide ones on Windows), written under a temporary name
// in the file's folder and renamed over it, so that the file appears whole
// or not at all and a link of its name is replaced, never followed. One
// implementation a platform (WholeFileLinux.cpp, WholeFileWin32.cpp).
#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::tool {

// The bytes of the file at path; false with why (which names the path).
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why);

// Writes bytes as the file at path; false with why.
bool WriteWholeFile(const std::string& path, const uint8_t* bytes, uint32_t size, std::string& why);

} // namespace quorlend::tool
