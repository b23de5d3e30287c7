// The 128-bit decoder path for processors with SSSE3 (byte shuffles).
#include "smssm/SmssmBlockPaths.h"

#if defined(QUORLEND_SMSSM_VECTOR_PATHS)
#define QUORLEND_XMM_TARGET __attribute__((target("ssse3")))
#define QUORLEND_XMM_SSE41 0
#include "smssm/SmssmBlocksXmm.h"

namespace quorlend {

QUORLEND_SMSSM_REALIGN_STACK __attribute__((target("ssse3"), flatten)) const uint8_t*
DecodeSmssmBlocksSsse3(const SmssmPictureHeader& header, const uint8_t* blockStream,
                       uint8_t* pixels, uint32_t pixelLength) {
    return xmm::DecodePicture(header, blockStream, pixels, pixelLength);
}

} // namespace quorlend
#endif
