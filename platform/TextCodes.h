#pragma once
// The system's character sets, for the Windows module's entry points: an
// ANSI path read as the ANSI file calls read it, and member names, which
// the titles' own tools wrote in code page 932, in UTF-16. Windows only.
#include <cstdint>

namespace quorlend::platform {

// The zero-terminated 8-bit path in UTF-16 as the ANSI file calls would take
// it (the ANSI or OEM code page, whichever they use). Writes the units and a
// terminator into out[0..capacity) and returns the number of units, or
// 0xFFFFFFFF when the path does not fit.
uint32_t AnsiPathToUtf16(const char* path, uint16_t* out, uint32_t capacity);

// The zero-terminated code-page-932 name in UTF-16: each character (one byte,
// or a lead byte and a trail byte) as the system maps it, and U+FFFD for a
// byte that begins no character or a pair the code page does not map, so
// that a name is never cut. Writes at most capacity - 1 units and a
// terminator; returns the number of units written.
uint32_t Cp932NameToUtf16(const char* name, uint16_t* out, uint32_t capacity);

} // namespace quorlend::platform
