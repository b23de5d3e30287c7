#include "smssm/SmssmDecoderPath.h"

#include <atomic>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define QUORLEND_X86_PATHS 1
#endif

namespace quorlend {
namespace {

struct ProcessorFeatures {
    bool ssse3 = false;
    bool sse41 = false;
    bool avx2 = false;
};

ProcessorFeatures ReadProcessorFeatures() {
    ProcessorFeatures features;
#if defined(QUORLEND_X86_PATHS)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return features;
    const bool sse2 = (d & (1u << 26)) != 0;
    features.ssse3 = sse2 && (c & (1u << 9)) != 0;
    features.sse41 = features.ssse3 && (c & (1u << 19)) != 0;
    // AVX2 needs the processor's AVX and AVX2 and an operating system that
    // saves the XMM and YMM state (XCR0 bits 1 and 2), which it announces
    // through OSXSAVE.
    const bool avx = (c & (1u << 28)) != 0;
    const bool osxsave = (c & (1u << 27)) != 0;
    unsigned a7 = 0, b7 = 0, c7 = 0, d7 = 0;
    if (features.sse41 && avx && osxsave && __get_cpuid_count(7, 0, &a7, &b7, &c7, &d7)) {
        unsigned xcr0Low = 0, xcr0High = 0;
        __asm__ volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
        features.avx2 = (xcr0Low & 6u) == 6u && (b7 & (1u << 5)) != 0;
    }
#endif
    return features;
}

// The active path as a SmssmDecoderPath value, or Unchosen before the first
// call. Only ever replaced as a whole; every thread that finds it unchosen
// computes the same preferred path.
constexpr int Unchosen = -1;
std::atomic<int> activePath{Unchosen};

} // namespace

const char* SmssmDecoderPathName(SmssmDecoderPath path) {
    switch (path) {
    case SmssmDecoderPath::Scalar:
        return "scalar";
    case SmssmDecoderPath::Ssse3:
        return "ssse3";
    case SmssmDecoderPath::Sse41:
        return "sse41";
    case SmssmDecoderPath::Avx2:
        return "avx2";
    }
    return "unknown";
}

bool ProcessorRunsSmssmDecoderPath(SmssmDecoderPath path) {
    const ProcessorFeatures features = ReadProcessorFeatures();
    switch (path) {
    case SmssmDecoderPath::Scalar:
        return true;
    case SmssmDecoderPath::Ssse3:
        return features.ssse3;
    case SmssmDecoderPath::Sse41:
        return features.sse41;
    case SmssmDecoderPath::Avx2:
        return features.avx2;
    }
    return false;
}

SmssmDecoderPath PreferredSmssmDecoderPath() {
    const ProcessorFeatures features = ReadProcessorFeatures();
    if (features.avx2)
        return SmssmDecoderPath::Avx2;
    if (features.sse41)
        return SmssmDecoderPath::Sse41;
    if (features.ssse3)
        return SmssmDecoderPath::Ssse3;
    return SmssmDecoderPath::Scalar;
}

SmssmDecoderPath ActiveSmssmDecoderPath() {
    int path = activePath.load(std::memory_order_relaxed);
    if (path == Unchosen) {
        const int preferred = int(PreferredSmssmDecoderPath());
        // A path that a test chose meanwhile stays.
        if (activePath.compare_exchange_strong(path, preferred, std::memory_order_relaxed))
            path = preferred;
    }
    return SmssmDecoderPath(path);
}

bool UseSmssmDecoderPath(SmssmDecoderPath path) {
    if (!ProcessorRunsSmssmDecoderPath(path))
        return false;
    activePath.store(int(path), std::memory_order_relaxed);
    return true;
}

} // namespace quorlend
