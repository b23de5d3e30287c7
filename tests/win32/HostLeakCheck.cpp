// The whole host-level suite run again and again in one process, with the
// process's private bytes and handle count taken after the first round and
// after the last: a module that leaks memory or handles per call shows as
// growth. host_leak_check PATH-OF-QUORLEND.SPI [rounds, default 50]
#include "tests/win32/HostModule.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Tolerances for what the C runtime and the test framework keep between
// rounds (heap growth to a high-water mark); a leak of one block or handle
// per call grows far more over the rounds.
constexpr SIZE_T PrivateBytesTolerance = 512 * 1024;
constexpr DWORD HandleTolerance = 4;

struct Sample {
    SIZE_T privateBytes = 0;
    DWORD handles = 0;
};

// Wine leaves PrivateUsage at 0 and answers GetProcessHandleCount with 0;
// there the private bytes are read from PagefileUsage (the process's private
// committed memory as Wine counts it) and the handles are counted one by one.
const char* memoryMeasure = "PrivateUsage";
const char* handleMeasure = "GetProcessHandleCount";

DWORD CountOpenHandles() {
    DWORD count = 0;
    for (ULONG_PTR value = 4; value < 0x40000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    }
    return count;
}

Sample Take() {
    Sample sample;
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(),
                             reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof counters)) {
        sample.privateBytes = counters.PrivateUsage;
        if (sample.privateBytes == 0) {
            sample.privateBytes = counters.PagefileUsage;
            memoryMeasure = "PagefileUsage";
        }
    }
    if (!GetProcessHandleCount(GetCurrentProcess(), &sample.handles) || sample.handles == 0) {
        sample.handles = CountOpenHandles();
        handleMeasure = "handles counted with GetHandleInformation";
    }
    return sample;
}

class RoundMeter : public ::testing::EmptyTestEventListener {
public:
    void OnTestIterationEnd(const ::testing::UnitTest&, int iteration) override {
        if (iteration == 0)
            first = Take();
        last = Take();
        rounds = iteration + 1;
    }
    Sample first, last;
    int rounds = 0;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH-OF-QUORLEND.SPI [rounds]\n", argv[0]);
        return 2;
    }
    quorlend::host::SetModulePath(argv[1]);
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 50;
    GTEST_FLAG_SET(repeat, rounds);
    GTEST_FLAG_SET(brief, true);
    auto* meter = new RoundMeter; // owned by the listener list
    ::testing::UnitTest::GetInstance()->listeners().Append(meter);
    const int suite = RUN_ALL_TESTS();

    const long long bytesGrowth = static_cast<long long>(meter->last.privateBytes) -
                                  static_cast<long long>(meter->first.privateBytes);
    const long long handleGrowth =
        static_cast<long long>(meter->last.handles) - static_cast<long long>(meter->first.handles);
    std::printf("measured: %s, %s\n", memoryMeasure, handleMeasure);
    std::printf("after round 1: private bytes %lu, handles %lu\n",
                static_cast<unsigned long>(meter->first.privateBytes),
                static_cast<unsigned long>(meter->first.handles));
    std::printf("after round %d: private bytes %lu, handles %lu\n", meter->rounds,
                static_cast<unsigned long>(meter->last.privateBytes),
                static_cast<unsigned long>(meter->last.handles));
    std::printf("growth over %d rounds: %lld bytes, %lld handles\n", meter->rounds - 1, bytesGrowth,
                handleGrowth);
    if (suite != 0)
        return suite;
    if (meter->rounds != rounds || meter->first.privateBytes == 0) {
        std::printf("could not measure the rounds\n");
        return 1;
    }
    if (bytesGrowth > static_cast<long long>(PrivateBytesTolerance) ||
        handleGrowth > static_cast<long long>(HandleTolerance)) {
        std::printf("the process grew: a leak\n");
        return 1;
    }
    return 0;
}
