#pragma once
// The SMSSM block decoder has one plain path and vector paths for the
// instruction sets that x86 processors add on top of SSE2. DecodeSmssmBlocks
// runs the fastest path the processor has, chosen on its first call (every
// thread that races to choose makes the same choice). All paths give the same
// bytes; the plain one is the reference the others are tested against.
#include <cstdint>

namespace quorlend {

enum class SmssmDecoderPath : uint8_t {
    Scalar, // any processor
    Ssse3,  // 128-bit byte shuffles
    Sse41,  // and 32-bit multiplies
    Avx2,   // 256-bit integer vectors
};

inline constexpr SmssmDecoderPath AllSmssmDecoderPaths[] = {
    SmssmDecoderPath::Scalar, SmssmDecoderPath::Ssse3, SmssmDecoderPath::Sse41,
    SmssmDecoderPath::Avx2};

// "scalar", "ssse3", "sse41" or "avx2".
const char* SmssmDecoderPathName(SmssmDecoderPath path);

// Whether this processor (and, for AVX2, the operating system, which must
// save the 256-bit registers) can run the path.
bool ProcessorRunsSmssmDecoderPath(SmssmDecoderPath path);

// The path DecodeSmssmBlocks runs, choosing it first if no call has yet.
SmssmDecoderPath ActiveSmssmDecoderPath();

// For tests and benchmarks: makes DecodeSmssmBlocks run `path` from now on,
// in every thread. False, with nothing changed, when the processor cannot run
// it. Nothing in the module calls it; it cannot pick a path the processor
// lacks.
bool UseSmssmDecoderPath(SmssmDecoderPath path);

// The path the processor's features choose: the one DecodeSmssmBlocks starts with.
SmssmDecoderPath PreferredSmssmDecoderPath();

} // namespace quorlend
