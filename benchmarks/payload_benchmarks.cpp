// Speed of the LZW member decoder against the plain oracle and memcpy, and
// of the DIFF conversion. Rates are MB/s of output (10^6 bytes); the archive
// listings are in archive_benchmarks.cpp.
#include "benchmarks/BenchInputs.h"
#include "common/ArchiveFile.h"
#include "payload/DiffToBmp.h"
#include "payload/LzwDecoder.h"
#include "payload/LzwExpander.h"
#include "plugin/Exports.h"
#include "plugin/ModuleEntry.h"
#include "plugin/Settings.h"
#include "tests/payload/LzwOracle.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/DiffEncoder.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/SampleData.h"
#include "tests/support/TempFiles.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>

namespace {

using namespace quorlend;
using namespace quorlend::testing;
using bench::EnglishText;

constexpr size_t OutputSize = bench::LzwOutputSize;

struct Stream {
    Bytes stored;
    std::string path; // the stored bytes alone in a file
};

const TempDir& Dir() {
    static TempDir dir;
    return dir;
}

const Stream& StreamOf(const std::string& kind) {
    static std::map<std::string, Stream> streams;
    auto found = streams.find(kind);
    if (found != streams.end())
        return found->second;
    Stream stream{bench::LzwInputStream(kind), ""};
    stream.path = Dir().Write(kind + ".lzw", stream.stored);
    return streams.emplace(kind, std::move(stream)).first->second;
}

void SetRate(benchmark::State& state, double unitsPerIteration, const char* name) {
    state.counters[name] = benchmark::Counter(unitsPerIteration * double(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

// The whole member path, with the module attached as in a host.
void BM_DecodeMember(benchmark::State& state, const std::string& kind) {
    const Stream& stream = StreamOf(kind);
    ModuleSession session;
    ArchiveFile file;
    if (file.Open(stream.path.c_str()) != ResultOk) {
        state.SkipWithError("cannot open the stream");
        return;
    }
    for (auto _ : state) {
        platform::MemoryHandle handle = nullptr;
        if (DecodeMember(file, 0, uint32_t(stream.stored.size()), &handle, OutputSize,
                         DecodingContext{DefaultBackgroundColor}) != ResultOk) {
            state.SkipWithError("decoding failed");
            return;
        }
        platform::FreeMovable(handle);
    }
    SetRate(state, OutputSize / 1e6, "MB/s");
    state.counters["ratio"] = double(stream.stored.size()) / OutputSize;
}

// The code loop alone, over stored bytes in memory into an output block
// already touched: the decoder without the allocations and the file read
// that DecodeMember adds.
void BM_ExpandInMemory(benchmark::State& state, const std::string& kind) {
    const Stream& stream = StreamOf(kind);
    std::vector<LzwEntry> entries(LzwDictionaryEntries);
    Bytes suffixes(LzwDictionaryEntries), stack(LzwLongestString), output(OutputSize);
    const uint32_t stored = uint32_t(stream.stored.size());
    for (auto _ : state) {
        LzwExpander expander;
        expander.Start(LzwWorkAreas{entries.data(), suffixes.data(), LzwDictionaryEntries,
                                    stack.data(), LzwLongestString},
                       stream.stored.data(), 4, stored, nullptr);
        benchmark::DoNotOptimize(expander.Run(output.data(), OutputSize));
    }
    SetRate(state, OutputSize / 1e6, "MB/s");
}

void BM_Oracle(benchmark::State& state, const std::string& kind) {
    const Stream& stream = StreamOf(kind);
    for (auto _ : state) {
        auto decoded = OracleDecode(stream.stored, OutputSize);
        benchmark::DoNotOptimize(decoded);
    }
    SetRate(state, OutputSize / 1e6, "MB/s");
}

void BM_Memcpy(benchmark::State& state) {
    Bytes from(OutputSize, 1), to(OutputSize);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), OutputSize);
        benchmark::ClobberMemory();
    }
    SetRate(state, OutputSize / 1e6, "MB/s");
}

// The same copy into a movable block allocated for it, as the decoder and the
// conversion must: the first touch of fresh pages costs as much as the copy.
void BM_MemcpyIntoNewBlock(benchmark::State& state) {
    const uint32_t size = uint32_t(state.range(0));
    Bytes from(size, 1);
    for (auto _ : state) {
        platform::MemoryHandle block = platform::AllocMovable(size, false);
        auto* to = static_cast<uint8_t*>(platform::LockMovable(block));
        std::memcpy(to, from.data(), size);
        benchmark::ClobberMemory();
        platform::UnlockMovable(block);
        platform::FreeMovable(block);
    }
    SetRate(state, size / 1e6, "MB/s");
}

// 4096 x 4096 at 32 bits: runs of 254 present pixels with an 8-pixel gap
// every 500 pixels.
void BM_ConvertDiffToBmp(benchmark::State& state) {
    DiffImage image;
    image.width = 4096;
    image.height = 4096;
    image.bitCount = 32;
    size_t count = size_t(4096) * 4096;
    image.pixels.resize(count * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = uint8_t(i * 31 >> 4);
    image.present.resize(count);
    for (size_t i = 0; i < count; ++i)
        image.present[i] = (i % 4096) % 500 >= 8;
    Bytes diff = EncodeDiff(image);
    const double bmpSize = double(count) * 4 + 54;
    for (auto _ : state) {
        platform::MemoryHandle handle = nullptr;
        if (!ConvertDiffToBmp(diff.data(), uint32_t(diff.size()), DefaultBackgroundColor,
                              &handle)) {
            state.SkipWithError("conversion failed");
            return;
        }
        platform::UnlockMovable(handle);
        platform::FreeMovable(handle);
    }
    SetRate(state, bmpSize / 1e6, "MB/s");
}

BENCHMARK_CAPTURE(BM_DecodeMember, text, std::string("text"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeMember, image_rows, std::string("image"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeMember, random_bytes, std::string("random"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpandInMemory, text, std::string("text"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpandInMemory, image_rows, std::string("image"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpandInMemory, random_bytes, std::string("random"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Oracle, text, std::string("text"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Oracle, image_rows, std::string("image"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Oracle, random_bytes, std::string("random"))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyIntoNewBlock)->Arg(32 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertDiffToBmp)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
