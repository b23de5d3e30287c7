#include "payload/LzwHeader.h"

#include "common/ByteOrder.h"
#include "payload/LzwFormat.h"

namespace quorlend {

bool ParseLzwHeader(const uint8_t* bytes, uint32_t available, LzwHeader& header) {
    if (available < LzwPlainHeaderSize)
        return false;
    const uint32_t tag = LoadLe32(bytes);
    if (tag != AcpFormTag) {
        header = LzwHeader{tag, LzwPlainHeaderSize};
        return true;
    }
    if (available < LzwAcpHeaderSize)
        return false;
    // The code stream's bit order reads these four bytes most significant first.
    header = LzwHeader{LoadBe32(bytes + LzwPlainHeaderSize), LzwAcpHeaderSize};
    return true;
}

} // namespace quorlend
