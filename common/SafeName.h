#pragma once
// Member names come from the archive: before one becomes a file name it is
// made safe, so that nothing is ever written outside the chosen folder. One
// rule for the module's extraction to a folder and for the command-line tool.
#include <cstdint>

namespace quorlend {

// The name with every path separator, drive colon and control character
// replaced by '_'; an empty name, "." or ".." becomes "member-XXXXXXXX"
// after the member's position. Units are bytes or UTF-16 units; out has room
// for capacity units, the terminator included, and the name is cut to fit.
// Returns the length written.
template <typename Unit>
uint32_t MakeSafeName(const Unit* name, uint32_t position, Unit* out, uint32_t capacity) {
    if (capacity == 0)
        return 0;
    uint32_t length = 0;
    for (; name[length] != 0 && length + 1 < capacity; ++length) {
        const uint32_t unit = uint32_t(name[length]) & (sizeof(Unit) == 1 ? 0xFF : 0xFFFF);
        const bool unsafe =
            unit == '/' || unit == '\\' || unit == ':' || unit < 0x20 || unit == 0x7F;
        out[length] = unsafe ? Unit('_') : name[length];
    }
    out[length] = 0;
    const bool dots =
        (length == 1 && out[0] == '.') || (length == 2 && out[0] == '.' && out[1] == '.');
    if (length == 0 || dots) {
        static const char hex[] = "0123456789ABCDEF";
        const char prefix[] = "member-";
        length = 0;
        for (const char* p = prefix; *p && length + 1 < capacity; ++p)
            out[length++] = Unit(*p);
        for (int shift = 28; shift >= 0 && length + 1 < capacity; shift -= 4)
            out[length++] = Unit(hex[(position >> shift) & 0xF]);
        out[length] = 0;
    }
    return length;
}

} // namespace quorlend
