#pragma once
#include <cstdint>

namespace quorlend {

// Writes "%08X" of offset followed by extension (at most 8 characters) into
// a zero-filled name field; the rest of the field stays zero.
void FormatOffsetName(char* filename, uint32_t offset, const char* extension);

} // namespace quorlend
