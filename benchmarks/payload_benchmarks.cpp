// Speed of the LZW member decoder against the plain oracle and memcpy, and
// of the DIFF conversion. Rates are MB/s of output (10^6 bytes); the archive
// listings are in archive_benchmarks.cpp.
#include "benchmarks/BenchInputs.h"
#include "common/ArchiveFile.h"
#include "common/ScratchMemory.h"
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
#include <optional>
#include <string>
#include <utility>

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

// The stream of `size` decoded bytes of one kind, made once.
const Stream& StreamOf(const std::string& kind, size_t size) {
    static std::map<std::pair<std::string, size_t>, Stream> streams;
    auto found = streams.find({kind, size});
    if (found != streams.end())
        return found->second;
    Stream stream{bench::LzwInputStream(kind, size), ""};
    stream.path = Dir().Write(kind + std::to_string(size) + ".lzw", stream.stored);
    return streams.emplace(std::make_pair(kind, size), std::move(stream)).first->second;
}

void SetRate(benchmark::State& state, double unitsPerIteration, const char* name) {
    state.counters[name] = benchmark::Counter(unitsPerIteration * double(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

// The whole member path, of range(0) decoded bytes. With the module attached
// (keptAreas), as in a host, the work areas stay from one decode for the
// next; without it every decode allocates its own.
void RunDecodeMember(benchmark::State& state, const std::string& kind, bool keptAreas) {
    const size_t size = size_t(state.range(0));
    const Stream& stream = StreamOf(kind, size);
    std::optional<ModuleSession> session;
    if (keptAreas)
        session.emplace();
    ArchiveFile file;
    if (file.Open(stream.path.c_str()) != ResultOk) {
        state.SkipWithError("cannot open the stream");
        return;
    }
    for (auto _ : state) {
        platform::MemoryHandle handle = nullptr;
        if (DecodeMember(file, 0, uint32_t(stream.stored.size()), &handle, uint32_t(size),
                         DecodingContext{DefaultBackgroundColor}) != ResultOk) {
            state.SkipWithError("decoding failed");
            return;
        }
        platform::FreeMovable(handle);
    }
    SetRate(state, double(size) / 1e6, "MB/s");
    state.counters["ratio"] = double(stream.stored.size()) / double(size);
}

void BM_DecodeMember(benchmark::State& state, const std::string& kind) {
    RunDecodeMember(state, kind, true);
}

void BM_DecodeMemberNewAreas(benchmark::State& state, const std::string& kind) {
    RunDecodeMember(state, kind, false);
}

// The code loop alone, over stored bytes in memory into an output block
// already touched: the decoder without the allocations and the file read
// that DecodeMember adds. Its blocks come from the platform as the module's
// do (a large one on huge pages), so that the loop and the member path write
// to the same kind of memory.
void BM_ExpandInMemory(benchmark::State& state, const std::string& kind) {
    const size_t size = size_t(state.range(0));
    const Stream& stream = StreamOf(kind, size);
    ScratchBlock dictionary, stack, output;
    if (!dictionary.Allocate(LzwWorkAreaSize, true) || !stack.Allocate(LzwWorkAreaSize, true) ||
        !output.Allocate(uint32_t(size), true)) {
        state.SkipWithError("no memory for the work areas");
        return;
    }
    const LzwWorkAreas areas{static_cast<LzwEntry*>(static_cast<void*>(dictionary.data())),
                             dictionary.data() + LzwEntriesBytes, LzwDictionaryEntries,
                             stack.data(), LzwWorkAreaSize};
    const uint32_t stored = uint32_t(stream.stored.size());
    for (auto _ : state) {
        LzwExpander expander;
        expander.Start(areas, stream.stored.data(), 4, stored, nullptr);
        benchmark::DoNotOptimize(expander.Run(output.data(), uint32_t(size)));
    }
    SetRate(state, double(size) / 1e6, "MB/s");
}

void BM_Oracle(benchmark::State& state, const std::string& kind) {
    const Stream& stream = StreamOf(kind, OutputSize);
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

// The member path beside its code loop, at 32 and 64 MiB: compare them in
// one run, pinned to one core.
#define QUORLEND_MEMBER_PATH_BENCHMARK(function, name, kind)                                       \
    BENCHMARK_CAPTURE(function, name, std::string(kind))                                           \
        ->Arg(32 << 20)                                                                            \
        ->Arg(64 << 20)                                                                            \
        ->Unit(benchmark::kMillisecond)
QUORLEND_MEMBER_PATH_BENCHMARK(BM_DecodeMember, text, "text");
QUORLEND_MEMBER_PATH_BENCHMARK(BM_DecodeMember, image_rows, "image");
QUORLEND_MEMBER_PATH_BENCHMARK(BM_DecodeMember, random_bytes, "random");
QUORLEND_MEMBER_PATH_BENCHMARK(BM_DecodeMemberNewAreas, text, "text");
QUORLEND_MEMBER_PATH_BENCHMARK(BM_DecodeMemberNewAreas, image_rows, "image");
QUORLEND_MEMBER_PATH_BENCHMARK(BM_DecodeMemberNewAreas, random_bytes, "random");
QUORLEND_MEMBER_PATH_BENCHMARK(BM_ExpandInMemory, text, "text");
QUORLEND_MEMBER_PATH_BENCHMARK(BM_ExpandInMemory, image_rows, "image");
QUORLEND_MEMBER_PATH_BENCHMARK(BM_ExpandInMemory, random_bytes, "random");
BENCHMARK_CAPTURE(BM_Oracle, text, std::string("text"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Oracle, image_rows, std::string("image"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Oracle, random_bytes, std::string("random"))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyIntoNewBlock)->Arg(32 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertDiffToBmp)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
