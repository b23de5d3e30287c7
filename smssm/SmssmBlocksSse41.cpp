// The 128-bit decoder path for processors with SSE4.1: the SSSE3 path with
// a 32-bit multiply gathering the Residual6 top bits.
#include "smssm/SmssmBlockPaths.h"

#if defined(QUORLEND_SMSSM_VECTOR_PATHS)
#define QUORLEND_XMM_TARGET __attribute__((target("sse4.1")))
#define QUORLEND_XMM_SSE41 1
#include "smssm/SmssmBlocksXmm.h"

namespace quorlend {

QUORLEND_SMSSM_REALIGN_STACK __attribute__((target("sse4.1"), flatten)) const uint8_t*
DecodeSmssmBlocksSse41(const SmssmPictureHeader& header, const uint8_t* blockStream,
                       uint8_t* pixels, uint32_t pixelLength) {
    return xmm::DecodePicture(header, blockStream, pixels, pixelLength);
}

} // namespace quorlend
#endif
