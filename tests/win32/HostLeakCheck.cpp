// Host-level cases run again and again in one process, with the process's
// handle count, the bytes of its live heap blocks and its private bytes taken
// after the warm-up rounds and after the last round: a module that leaks a
// handle or memory per call shows as growth.
//   host_leak_check [gtest options] PATH-OF-QUORLEND.SPI [measured rounds, 10 by default]
// With --leak-each-round=handle|heap|pages the check itself leaks one event
// handle, one 4 KiB heap block or 4 KiB of committed pages after every round,
// to show that it catches that much.
#include "tests/win32/HostModule.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The first rounds fill what the C runtime, the test framework, Wine and the
// module keep for the process's lifetime, and take the heaps to their
// high-water mark. Under Wine 8, after the fourth round of either part of
// the suite, the handle count stays the same (but for one handle Wine opens
// once, later), the live heap bytes move by a few hundred bytes at most (in
// the stress case) and the private bytes by 8 KiB at most.
constexpr int WarmupRounds = 4;
constexpr int DefaultMeasuredRounds = 10;

// What a leak of one handle or 4 KiB per round must outgrow.
constexpr long long HandleTolerance = 4;
constexpr long long HeapBytesTolerance = 16 * 1024;
constexpr long long PrivateBytesTolerance = 20 * 1024;
constexpr long long PrivateBytesNoise = 8 * 1024;
constexpr long long LeakPerRound = 4096;
// The fewest measured rounds after which a leak of one handle or of 4 KiB
// per round is over every tolerance, the private bytes' noise taken off: 8,
// as 8 handles > 4, 8 * 4 KiB > 16 KiB and 8 * 4 KiB - 8 KiB > 20 KiB. With
// the default 10 such a leak grows by 10 handles or 40 KiB, where runs
// without a leak grew by 1 handle, 436 heap bytes or 8 KiB at most.
constexpr int LeastMeasuredRounds = 8;
static_assert(LeastMeasuredRounds * 1 > HandleTolerance);
static_assert(LeastMeasuredRounds * LeakPerRound > HeapBytesTolerance);
static_assert(LeastMeasuredRounds * LeakPerRound - PrivateBytesNoise > PrivateBytesTolerance);
static_assert(DefaultMeasuredRounds >= LeastMeasuredRounds);

struct Sample {
    SIZE_T privateBytes = 0;
    SIZE_T heapBytes = 0;
    DWORD handles = 0;
    bool heapsWalked = false;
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

// The module's blocks come from GlobalAlloc, the C runtime's from its own
// heap: the bytes of the live blocks of every heap of the process count each
// block exactly, where the private bytes grow in pages and only once a heap
// has used up the room it has.
bool LiveHeapBytes(SIZE_T& bytes) {
    HANDLE heaps[256];
    const DWORD count = GetProcessHeaps(DWORD(sizeof heaps / sizeof heaps[0]), heaps);
    if (count == 0 || count > sizeof heaps / sizeof heaps[0])
        return false;
    bytes = 0;
    for (DWORD h = 0; h < count; ++h) {
        if (!HeapLock(heaps[h]))
            return false;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[h], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                bytes += entry.cbData;
        const bool walked = GetLastError() == ERROR_NO_MORE_ITEMS;
        HeapUnlock(heaps[h]);
        if (!walked)
            return false;
    }
    return true;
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
    sample.heapsWalked = LiveHeapBytes(sample.heapBytes);
    return sample;
}

enum class Leak { None, Handle, Heap, Pages };

// Test-only: what a leaking module would leave behind in one round.
void LeakOnce(Leak leak) {
    switch (leak) {
    case Leak::None:
        break;
    case Leak::Handle:
        CreateEventA(nullptr, FALSE, FALSE, nullptr);
        break;
    case Leak::Heap:
        GlobalAlloc(GMEM_FIXED, SIZE_T(LeakPerRound));
        break;
    case Leak::Pages:
        if (void* pages = VirtualAlloc(nullptr, SIZE_T(LeakPerRound), MEM_COMMIT | MEM_RESERVE,
                                       PAGE_READWRITE))
            std::memset(pages, 1, size_t(LeakPerRound));
        break;
    }
}

class RoundMeter : public ::testing::EmptyTestEventListener {
public:
    RoundMeter(int lastRound, Leak leak) : lastRound_(lastRound), leak_(leak) {}
    void OnTestIterationEnd(const ::testing::UnitTest&, int iteration) override {
        LeakOnce(leak_);
        rounds = iteration + 1;
        if (rounds == WarmupRounds)
            first = Take();
        else if (rounds == lastRound_)
            last = Take();
    }
    Sample first, last;
    int rounds = 0;

private:
    int lastRound_;
    Leak leak_;
};

bool ParseLeak(const char* argument, Leak& leak) {
    const char prefix[] = "--leak-each-round=";
    if (std::strncmp(argument, prefix, sizeof prefix - 1) != 0)
        return false;
    const char* kind = argument + sizeof prefix - 1;
    if (std::strcmp(kind, "handle") == 0)
        leak = Leak::Handle;
    else if (std::strcmp(kind, "heap") == 0)
        leak = Leak::Heap;
    else if (std::strcmp(kind, "pages") == 0)
        leak = Leak::Pages;
    else
        return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Leak leak = Leak::None;
    int next = 1;
    if (next < argc && ParseLeak(argv[next], leak))
        ++next;
    if (next >= argc) {
        std::fprintf(stderr,
                     "usage: %s [--leak-each-round=handle|heap|pages] PATH-OF-QUORLEND.SPI "
                     "[measured rounds, at least %d]\n",
                     argv[0], LeastMeasuredRounds);
        return 2;
    }
    quorlend::host::SetModulePath(argv[next]);
    const int measured = next + 1 < argc ? std::atoi(argv[next + 1]) : DefaultMeasuredRounds;
    if (measured < LeastMeasuredRounds) {
        std::fprintf(stderr, "%d measured rounds could not show a leak of one handle or 4 KiB\n",
                     measured);
        return 2;
    }
    const int rounds = WarmupRounds + measured;
    GTEST_FLAG_SET(repeat, rounds);
    GTEST_FLAG_SET(brief, true);
    auto* meter = new RoundMeter(rounds, leak); // owned by the listener list
    ::testing::UnitTest::GetInstance()->listeners().Append(meter);
    const int suite = RUN_ALL_TESTS();

    const Sample& first = meter->first;
    const Sample& last = meter->last;
    const long long handleGrowth = static_cast<long long>(last.handles) - first.handles;
    const long long heapGrowth =
        static_cast<long long>(last.heapBytes) - static_cast<long long>(first.heapBytes);
    const long long privateGrowth =
        static_cast<long long>(last.privateBytes) - static_cast<long long>(first.privateBytes);
    std::printf("measured: %s, live heap blocks, %s\n", memoryMeasure, handleMeasure);
    std::printf("after round %d: private bytes %lu, heap bytes %lu, handles %lu\n", WarmupRounds,
                static_cast<unsigned long>(first.privateBytes),
                static_cast<unsigned long>(first.heapBytes),
                static_cast<unsigned long>(first.handles));
    std::printf("after round %d: private bytes %lu, heap bytes %lu, handles %lu\n", meter->rounds,
                static_cast<unsigned long>(last.privateBytes),
                static_cast<unsigned long>(last.heapBytes),
                static_cast<unsigned long>(last.handles));
    if (suite != 0)
        return suite;
    if (meter->rounds != rounds || first.privateBytes == 0 || last.privateBytes == 0 ||
        !first.heapsWalked || !last.heapsWalked || first.handles == 0) {
        std::printf("could not measure the rounds\n");
        return 1;
    }
    bool leaked = false;
    auto check = [&](const char* what, long long growth, long long tolerance) {
        std::printf("%s grew by %lld over %d rounds (tolerance %lld)\n", what, growth, measured,
                    tolerance);
        if (growth > tolerance) {
            std::printf("leak: %s grew\n", what);
            leaked = true;
        }
    };
    check("handles", handleGrowth, HandleTolerance);
    check("heap bytes", heapGrowth, HeapBytesTolerance);
    check("private bytes", privateGrowth, PrivateBytesTolerance);
    return leaked ? 1 : 0;
}
