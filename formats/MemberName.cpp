#include "formats/MemberName.h"

namespace quorlend {

void FormatOffsetName(char* filename, uint32_t offset, const char* extension) {
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 8; ++i)
        filename[i] = digits[(offset >> (28 - 4 * i)) & 0xF];
    int length = 8;
    for (int i = 0; extension[i] && i < 8; ++i)
        filename[length++] = extension[i];
    filename[length] = '\0';
}

} // namespace quorlend
