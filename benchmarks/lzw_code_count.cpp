// Runs the LZW decoder on one of the benchmark inputs a given number of
// times, so that an instruction count can be taken per code:
//
//   perf stat -e instructions lzw_code_count KIND RUNS [loop|member]
//
// at two run counts; the difference over the extra runs, divided by the
// codes it prints, is the decoder's count per code without the setup (making
// the input). "loop" (the default) is the code loop alone over stored bytes
// in memory into an output already touched (as BM_ExpandInMemory); "member"
// is DecodeMember on the stream in a file, with the module attached (as
// BM_DecodeMember). scripts/count-lzw-instructions.sh does the arithmetic.
#include "benchmarks/BenchInputs.h"
#include "common/ArchiveFile.h"
#include "payload/LzwDecoder.h"
#include "payload/LzwExpander.h"
#include "plugin/ModuleEntry.h"
#include "plugin/Settings.h"
#include "tests/support/TempFiles.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace quorlend;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s text|image|random RUNS [loop|member]\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    const long runs = std::atol(argv[2]);
    const std::string mode = argc > 3 ? argv[3] : "loop";
    const bench::Bytes stored = bench::LzwInputStream(kind);
    if (stored.empty() || runs < 0 || (mode != "loop" && mode != "member")) {
        std::fprintf(stderr, "unknown input, run count or mode\n");
        return 2;
    }
    const uint32_t storedSize = uint32_t(stored.size());
    const uint32_t outputSize = uint32_t(bench::LzwOutputSize);
    uint64_t produced = 0;
    // The fastest run's time, for a look at speed beside the counts.
    double fastest = 0;
    auto timed = [&](auto&& decodeOnce) {
        for (long run = 0; run < runs; ++run) {
            const auto begin = std::chrono::steady_clock::now();
            decodeOnce();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
            if (run == 0 || took.count() < fastest)
                fastest = took.count();
        }
    };

    if (mode == "loop") {
        std::vector<LzwEntry> entries(LzwDictionaryEntries);
        bench::Bytes suffixes(LzwDictionaryEntries), stack(LzwLongestString), output(outputSize);
        timed([&] {
            LzwExpander expander;
            expander.Start(LzwWorkAreas{entries.data(), suffixes.data(), LzwDictionaryEntries,
                                        stack.data(), LzwLongestString},
                           stored.data(), 4, storedSize, nullptr);
            produced += expander.Run(output.data(), outputSize);
        });
    } else {
        testing::TempDir dir;
        const std::string path = dir.Write(kind + ".lzw", stored);
        ModuleSession module;
        ArchiveFile file;
        if (file.Open(path.c_str()) != ResultOk) {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
            return 1;
        }
        bool failed = false;
        timed([&] {
            platform::MemoryHandle handle = nullptr;
            if (DecodeMember(file, 0, storedSize, &handle, outputSize,
                             DecodingContext{DefaultBackgroundColor}) != ResultOk) {
                failed = true;
                return;
            }
            produced += platform::MovableSize(handle);
            platform::FreeMovable(handle);
        });
        if (failed) {
            std::fprintf(stderr, "decoding failed\n");
            return 1;
        }
    }
    if (produced != uint64_t(runs) * outputSize) {
        std::fprintf(stderr, "decoded %llu bytes, not %ld x %u\n", (unsigned long long)produced,
                     runs, outputSize);
        return 1;
    }
    std::printf("codes per run: %llu\n", (unsigned long long)bench::CountLzwCodes(stored));
    if (runs > 0)
        std::printf("fastest run: %.1f ms, %.0f MB/s\n", fastest * 1e3, outputSize / fastest / 1e6);
    return 0;
}
