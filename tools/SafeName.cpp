/*
 * Turns a member name into a single file name, so that "a/b" becomes "a_b".
 */
#include "tools/SafeName.h"

#include <cstdio>

namespace quorlend::tool {

std::string SafeFileName(const std::string& memberName, uint32_t position) {
    std::string name;
    for (char c : memberName) {
        unsigned char u = static_cast<unsigned char>(c);
        // Compared as unsigned, bytes from 0x80 up are kept and not mistaken for control
        // characters.
        bool unsafe = c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F;
        name.push_back(unsafe ? '_' : c);
    }
    if (name.empty() || name == "." || name == "..") {
        char fallback[24];
        std::snprintf(fallback, sizeof fallback, "member-%08X", unsigned(position));
        name = fallback;
    }
    return name;
}

} // namespace quorlend::tool
