#pragma once
// The decoder paths behind DecodeSmssmBlocks, one translation unit each; the
// vector paths' code is compiled for their instruction set function by
// function, so that nothing else in the module is. Each takes a stream that
// MeasureSmssmBlockStream has accepted, keeps DecodeSmssmBlocks' bounds on
// the pixel area, and returns the first data byte after the last record it
// read.
#include "smssm/SmssmPictureHeader.h"

#include <cstdint>

namespace quorlend {

using SmssmBlocksPath = const uint8_t* (*)(const SmssmPictureHeader& header,
                                           const uint8_t* blockStream, uint8_t* pixels,
                                           uint32_t pixelLength);

const uint8_t* DecodeSmssmBlocksScalar(const SmssmPictureHeader& header, const uint8_t* blockStream,
                                       uint8_t* pixels, uint32_t pixelLength);

#if defined(__i386__) || defined(__x86_64__)
#define QUORLEND_SMSSM_VECTOR_PATHS 1
// A 32-bit Windows host may call the module with the stack aligned to only
// 4 bytes, while the compiler keeps 16-byte vectors on the stack as if it
// were aligned to 16: each vector path realigns it on entry.
#if defined(__i386__)
#define QUORLEND_SMSSM_REALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define QUORLEND_SMSSM_REALIGN_STACK
#endif
const uint8_t* DecodeSmssmBlocksSsse3(const SmssmPictureHeader& header, const uint8_t* blockStream,
                                      uint8_t* pixels, uint32_t pixelLength);
const uint8_t* DecodeSmssmBlocksSse41(const SmssmPictureHeader& header, const uint8_t* blockStream,
                                      uint8_t* pixels, uint32_t pixelLength);
const uint8_t* DecodeSmssmBlocksAvx2(const SmssmPictureHeader& header, const uint8_t* blockStream,
                                     uint8_t* pixels, uint32_t pixelLength);
#endif

} // namespace quorlend
