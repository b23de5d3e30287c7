#pragma once
// Member names come from the archive: before one becomes a file name it is
// made safe, so that nothing is ever written outside the chosen folder and
// the file on disk has the name the rule gave, on Linux and on Windows alike.
// One rule for the module's extraction to a folder and for the command-line
// tool.
#include "common/AsciiCase.h"
#include "common/HexDigits.h"

#include <cstdint>

namespace quorlend {

namespace safe_name {

template <typename Unit> constexpr uint32_t ValueOf(Unit unit) {
    return uint32_t(unit) & (sizeof(Unit) == 1 ? 0xFFu : 0xFFFFu);
}

// text[0..length) equals word (ASCII capitals) when a-z count as A-Z.
template <typename Unit>
bool IsWordIgnoringCase(const Unit* text, uint32_t length, const char* word) {
    uint32_t i = 0;
    for (; i < length && word[i] != 0; ++i) {
        if (FoldAsciiCase(ValueOf(text[i])) != uint32_t(static_cast<unsigned char>(word[i])))
            return false;
    }
    return i == length && word[i] == 0;
}

// The digit of COMn and LPTn: 0-9, or superscript one, two or three
// (U+00B9, U+00B2, U+00B3: one UTF-16 unit, or two bytes of UTF-8).
template <typename Unit> bool IsPortDigit(const Unit* text, uint32_t length) {
    if (length == 1 && ValueOf(text[0]) >= '0' && ValueOf(text[0]) <= '9')
        return true;
    const auto superscript = [](uint32_t c) { return c == 0xB9 || c == 0xB2 || c == 0xB3; };
    if (sizeof(Unit) == 1)
        return length == 2 && ValueOf(text[0]) == 0xC2 && superscript(ValueOf(text[1]));
    return length == 1 && superscript(ValueOf(text[0]));
}

// The marks no Windows file name may hold: the path separators, the drive
// colon and the characters Windows keeps for patterns, quoting and pipes.
constexpr bool IsReservedMark(uint32_t unit) {
    return unit == '/' || unit == '\\' || unit == ':' || unit == '<' || unit == '>' ||
           unit == '"' || unit == '|' || unit == '?' || unit == '*';
}

// A name that Windows opens as a device wherever it stands in a path.
template <typename Unit> bool IsDeviceName(const Unit* base, uint32_t length) {
    static const char* const names[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* name : names)
        if (IsWordIgnoringCase(base, length, name))
            return true;
    return length > 3 &&
           (IsWordIgnoringCase(base, 3, "COM") || IsWordIgnoringCase(base, 3, "LPT")) &&
           IsPortDigit(base + 3, length - 3);
}

} // namespace safe_name

// The safe form of a member's name:
// - every path separator, drive colon, control character and character that
//   Windows keeps for itself (< > " | ? *) becomes '_';
// - an empty name, "." or ".." becomes "member-XXXXXXXX" after the member's
//   position;
// - a name that ends in a dot or a space gets '_' appended, since Windows
//   drops those from every name ("name." -> "name._", "name " -> "name _",
//   both distinct from "name");
// - a name whose base (what precedes its first dot, trailing spaces dropped)
//   is a Windows device name (CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9, COM
//   and LPT with a superscript 1-3, CONIN$, CONOUT$, CLOCK$; any letter
//   case) gets '_' at the end of its base ("lpt1" -> "lpt1_",
//   "CON.txt" -> "CON_.txt").
// Any other name is left as it is. Units are bytes (UTF-8) or UTF-16 units.
// out has room for capacity units, the terminator included; a name longer
// than capacity - 3 units is cut to that length first, so that the marks
// always fit. Returns the length written.
template <typename Unit>
uint32_t MakeSafeName(const Unit* name, uint32_t position, Unit* out, uint32_t capacity) {
    if (capacity == 0)
        return 0;
    const uint32_t kept = capacity > 3 ? capacity - 3 : 0;
    uint32_t length = 0;
    for (; name[length] != 0 && length < kept; ++length) {
        const uint32_t unit = safe_name::ValueOf(name[length]);
        const bool unsafe = unit < 0x20 || unit == 0x7F || safe_name::IsReservedMark(unit);
        out[length] = unsafe ? Unit('_') : name[length];
    }
    out[length] = 0;
    const bool dots =
        (length == 1 && out[0] == '.') || (length == 2 && out[0] == '.' && out[1] == '.');
    if (length == 0 || dots) {
        const char prefix[] = "member-";
        length = 0;
        for (const char* p = prefix; *p && length + 1 < capacity; ++p)
            out[length++] = Unit(*p);
        length += WriteHex32(position, out + length, capacity - 1 - length);
        out[length] = 0;
        return length;
    }
    // length <= capacity - 3 here: room for both marks and the terminator.
    if (out[length - 1] == Unit('.') || out[length - 1] == Unit(' '))
        out[length++] = Unit('_');
    uint32_t baseEnd = 0;
    while (baseEnd < length && out[baseEnd] != Unit('.'))
        ++baseEnd;
    uint32_t trimmed = baseEnd;
    while (trimmed > 0 && out[trimmed - 1] == Unit(' '))
        --trimmed;
    if (safe_name::IsDeviceName(out, trimmed)) {
        for (uint32_t i = length; i > baseEnd; --i)
            out[i] = out[i - 1];
        out[baseEnd] = Unit('_');
        ++length;
    }
    out[length] = 0;
    return length;
}

} // namespace quorlend
