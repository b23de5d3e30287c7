// The library's encoders beside peers of the same job, in one run.
// LZW: lzw_encode_file (the library's encoder as a program) beside
// ncompress's compress, both as processes on the same file of text and of
// image rows, writing a file whose size is reported; and the library call
// alone. SMSSM: lossless encoding beside QOI's encoder on the same pixels,
// with the sizes of the SMSSM member, the QOI file and a PNG file (libpng,
// default level) as counters.
#include "benchmarks/BenchInputs.h"
#include "payload/LzwEncoder.h"
#include "smssm/SmssmEncoder.h"
#include "tests/support/SmssmEncoder.h"
#include "tools/kit/PngFile.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#define QOI_IMPLEMENTATION
#include <qoi.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern char** environ;

namespace {

using namespace quorlend;
using bench::Bytes;

constexpr size_t LzwInputSize = 16u << 20;

std::string ProgramBeside(const char* name) {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

std::filesystem::path Scratch(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("quorlend-bench-" + std::to_string(getpid()) + "-" + name);
}

// The input file of one kind, written once.
const std::filesystem::path& InputFile(const std::string& kind) {
    static std::filesystem::path text, image;
    std::filesystem::path& path = kind == "text" ? text : image;
    if (path.empty()) {
        path = Scratch(kind);
        const Bytes bytes =
            kind == "text" ? bench::EnglishText(LzwInputSize) : bench::ImageRows(LzwInputSize);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return path;
}

// Runs argv with standard input from `in` and output to `out`; false when it fails.
bool RunProcess(const std::vector<std::string>& args, const std::filesystem::path& in,
                const std::filesystem::path& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void LzwAsProcess(benchmark::State& state, const std::vector<std::string>& command,
                  const std::string& kind) {
    const std::filesystem::path& in = InputFile(kind);
    const std::filesystem::path out = Scratch("out");
    for (auto _ : state)
        if (!RunProcess(command, in, out)) {
            state.SkipWithError(("cannot run " + command[0]).c_str());
            break;
        }
    const uint64_t size = std::filesystem::file_size(out);
    std::filesystem::remove(out);
    state.SetBytesProcessed(int64_t(state.iterations() * LzwInputSize));
    state.counters["output bytes"] = double(size);
    state.counters["ratio"] = double(size) / LzwInputSize;
}

void BM_LzwOursProcess(benchmark::State& state, const std::string& kind) {
    LzwAsProcess(state, {ProgramBeside("lzw_encode_file")}, kind);
}
void BM_LzwCompressProcess(benchmark::State& state, const std::string& kind) {
    LzwAsProcess(state, {"compress", "-c"}, kind);
}

void BM_LzwLibraryCall(benchmark::State& state, const std::string& kind) {
    const Bytes input =
        kind == "text" ? bench::EnglishText(LzwInputSize) : bench::ImageRows(LzwInputSize);
    LzwEncoder encoder;
    ByteBuffer stored;
    for (auto _ : state) {
        if (encoder.Encode(input.data(), uint32_t(input.size()), {}, stored) != ResultOk) {
            state.SkipWithError("the encoder failed");
            break;
        }
        benchmark::DoNotOptimize(stored.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * input.size()));
    state.counters["output bytes"] = double(stored.size());
}

// --- SMSSM beside QOI -------------------------------------------------------

constexpr uint32_t Blocks = 128; // 1024 x 1024 pixels

const testing::SmssmPixels& Picture(const std::string& kind) {
    static const testing::SmssmPixels photo = testing::MakePhotoLikePixels(Blocks, Blocks, 1024);
    static const testing::SmssmPixels rows = [] {
        testing::SmssmPixels pixels(Blocks, Blocks);
        pixels.bytes = bench::ImageRows(pixels.bytes.size());
        return pixels;
    }();
    return kind == "photo" ? photo : rows;
}

qoi_desc QoiDescription() {
    qoi_desc desc{};
    desc.width = 8 * Blocks;
    desc.height = 8 * Blocks;
    desc.channels = 3;
    desc.colorspace = QOI_SRGB;
    return desc;
}

void BM_SmssmLossless(benchmark::State& state, const std::string& kind) {
    const testing::SmssmPixels& pixels = Picture(kind);
    ByteBuffer member;
    for (auto _ : state) {
        if (EncodeSmssmFullPicture({Blocks, Blocks, pixels.bytes.data()}, {}, member) != ResultOk) {
            state.SkipWithError("the encoder failed");
            break;
        }
        benchmark::DoNotOptimize(member.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * pixels.bytes.size()));
    state.counters["output bytes"] = double(member.size());

    // The sizes of the same pixels as QOI and PNG files, once.
    const qoi_desc desc = QoiDescription();
    int qoiSize = 0;
    void* qoi = qoi_encode(pixels.bytes.data(), &desc, &qoiSize);
    std::free(qoi);
    tool::Pixels rgb{desc.width, desc.height, 3, pixels.bytes};
    std::vector<uint8_t> png;
    tool::EncodePng(rgb, png);
    state.counters["QOI bytes"] = double(qoiSize);
    state.counters["PNG bytes"] = double(png.size());
}

void BM_QoiEncode(benchmark::State& state, const std::string& kind) {
    const testing::SmssmPixels& pixels = Picture(kind);
    const qoi_desc desc = QoiDescription();
    int size = 0;
    for (auto _ : state) {
        void* encoded = qoi_encode(pixels.bytes.data(), &desc, &size);
        if (!encoded) {
            state.SkipWithError("QOI refused the pixels");
            break;
        }
        benchmark::DoNotOptimize(encoded);
        std::free(encoded);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * pixels.bytes.size()));
    state.counters["output bytes"] = double(size);
}

} // namespace

BENCHMARK_CAPTURE(BM_LzwOursProcess, text, std::string("text"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LzwCompressProcess, text, std::string("text"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LzwOursProcess, image, std::string("image"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LzwCompressProcess, image, std::string("image"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LzwLibraryCall, text, std::string("text"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LzwLibraryCall, image, std::string("image"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SmssmLossless, photo, std::string("photo"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QoiEncode, photo, std::string("photo"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SmssmLossless, image_rows, std::string("rows"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QoiEncode, image_rows, std::string("rows"))->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* kind : {"text", "image"})
        std::filesystem::remove(InputFile(kind));
    return 0;
}
