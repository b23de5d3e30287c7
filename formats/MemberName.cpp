/*
 * Builds a member's name from its offset as eight hex digits, then the extension, then a closing
 * zero.
 */
#include "formats/MemberName.h"

#include "common/HexDigits.h"

namespace quorlend {

void FormatOffsetName(char* filename, uint32_t offset, const char* extension) {
    uint32_t length = WriteHex32(offset, filename, 8);
    for (int i = 0; extension[i] && i < 8; ++i)
        filename[length++] = extension[i];
    filename[length] = '\0';
}

} // namespace quorlend
