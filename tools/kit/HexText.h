#pragma once
// Bytes as hexadecimal text, for people (messages) and for JSON.
#include "common/HexDigits.h"

#include <cstddef>
#include <string>

namespace quorlend::tool {

// Two digits a byte, with separator between the pairs: "8A 20", "8a20".
std::string HexText(const char* bytes, size_t length, HexCase letters, const char* separator);

} // namespace quorlend::tool
