#include "common/BmpFile.h"

#include "common/ByteOrder.h"

#include <cstring>

namespace quorlend {

void WriteBmpHeader(uint8_t* bmp, uint32_t fileSize, uint32_t width, uint32_t height,
                    uint16_t bitCount) {
    std::memset(bmp, 0, BmpHeaderSize);
    bmp[0] = 'B';
    bmp[1] = 'M';
    StoreLe32(bmp + 2, fileSize);
    StoreLe32(bmp + 10, BmpHeaderSize);
    StoreLe32(bmp + 14, 40); // information header size
    StoreLe32(bmp + 18, width);
    StoreLe32(bmp + 22, height);
    StoreLe16(bmp + 26, 1); // planes
    StoreLe16(bmp + 28, bitCount);
}

} // namespace quorlend
