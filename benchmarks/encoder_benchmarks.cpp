// The library's encoders beside peers of the same job, in one run.
// LZW: lzw_encode_file (the library's encoder as a program) beside
// ncompress's compress, both as processes on the same file of text and of
// image rows, writing a file whose size is reported; and the library call
// alone. With --lzw_race, the two processes race instead, round by round
// (below; scripts/bench-lzw-encode.sh runs it). SMSSM: lossless encoding beside QOI's encoder on
// the same pixels, with the sizes of the SMSSM member, the QOI file and a PNG file (libpng, default
// level) as counters.
#include "benchmarks/BenchInputs.h"
#include "payload/LzwEncoder.h"
#include "smssm/SmssmEncoder.h"
#include "tests/support/SmssmEncoder.h"
#include "tools/kit/PngFile.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#define QOI_IMPLEMENTATION
#include <qoi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Handed to posix_spawnp so that children get this process's environment; POSIX leaves the
// declaration to the program.
extern char** environ;

namespace {

using namespace quorlend;
using bench::Bytes;

// Also the divisor of the "ratio" counter. RunRace prints "16 MiB" as fixed text, so the two must
// change together.
constexpr size_t LzwInputSize = 16u << 20;

// Resolves the running executable through /proc, so the helper program is found whatever the
// working directory is. It has to sit in the same directory as this binary.
std::string ProgramBeside(const char* name) {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// The process id in the name keeps two runs at the same time from writing over each other's files.
std::filesystem::path Scratch(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("quorlend-bench-" + std::to_string(getpid()) + "-" + name);
}

// The input file of one kind, written once.
const std::filesystem::path& InputFile(const std::string& kind) {
    // An empty path means the file is not written yet. Any kind other than "text" shares the image
    // slot.
    static std::filesystem::path text, image;
    std::filesystem::path& path = kind == "text" ? text : image;
    if (path.empty()) {
        path = Scratch(kind);
        const Bytes bytes =
            kind == "text" ? bench::EnglishText(LzwInputSize) : bench::ImageRows(LzwInputSize);
        // The stream is a temporary, closed at the end of this statement, so the bytes are flushed
        // before a child process opens the file.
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
    // The child opens both files itself, as descriptors 0 and 1, before the program starts.
    // O_TRUNC below makes each run replace the previous output, so a shorter result leaves no old
    // tail behind.
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    // posix_spawnp finds the end of the arguments by this null. The pointers before it point into
    // `args`, which outlives the call.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // A name without a slash, such as "compress", is searched for in PATH; the full path from
    // ProgramBeside is used as it is.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order matters: there is a child to wait for only if the spawn succeeded, and `status`
    // means something only after waitpid has returned that child. Death by a signal counts as
    // failure, like a nonzero exit code.
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void LzwAsProcess(benchmark::State& state, const std::vector<std::string>& command,
                  const std::string& kind) {
    // Fetched before the loop, so that generating and writing the input is not timed.
    const std::filesystem::path& in = InputFile(kind);
    const std::filesystem::path out = Scratch("out");
    for (auto _ : state)
        if (!RunProcess(command, in, out)) {
            state.SkipWithError(("cannot run " + command[0]).c_str());
            break;
        }
    // Every iteration rewrites the same output file, so this is the size left by the last one.
    const uint64_t size = std::filesystem::file_size(out);
    std::filesystem::remove(out);
    state.SetBytesProcessed(int64_t(state.iterations() * LzwInputSize));
    state.counters["output bytes"] = double(size);
    // Stored size over input size, so lower is better: 4 MiB from the 16 MiB input would give
    // 0.25.
    state.counters["ratio"] = double(size) / LzwInputSize;
}

// Times process start, file reading and file writing along with the encoding, on the same terms as
// BM_LzwCompressProcess.
void BM_LzwOursProcess(benchmark::State& state, const std::string& kind) {
    LzwAsProcess(state, {ProgramBeside("lzw_encode_file")}, kind);
}
void BM_LzwCompressProcess(benchmark::State& state, const std::string& kind) {
    LzwAsProcess(state, {"compress", "-c"}, kind);
}

// The encoding alone, without process or file costs. The input is made before the loop, and one
// encoder and one output buffer serve all iterations.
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

// Both pictures are built on the first call, whichever kind is asked for, and then shared by the
// SMSSM and QOI benchmarks. Any name but "photo" gives the rows.
const testing::SmssmPixels& Picture(const std::string& kind) {
    static const testing::SmssmPixels photo = testing::MakePhotoLikePixels(Blocks, Blocks, 1024);
    static const testing::SmssmPixels rows = [] {
        testing::SmssmPixels pixels(Blocks, Blocks);
        // ImageRows lays out its gradients 1024 pixels wide, which matches 8 * Blocks = 1024. With
        // another block count its rows would no longer line up with the picture's.
        pixels.bytes = bench::ImageRows(pixels.bytes.size());
        return pixels;
    }();
    return kind == "photo" ? photo : rows;
}

// Must agree with the pixel buffers: qoi_encode reads width * height * channels bytes, here 1024 *
// 1024 * 3 = 3,145,728.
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
    // The rate counts raw pixel bytes going in, as in BM_QoiEncode, so the two can be compared
    // directly.
    state.SetBytesProcessed(int64_t(state.iterations() * pixels.bytes.size()));
    state.counters["output bytes"] = double(member.size());

    // The sizes of the same pixels as QOI and PNG files, once.
    const qoi_desc desc = QoiDescription();
    // Done after the timed loop, so neither encoding affects the measured time. Only the sizes are
    // wanted, and the QOI buffer is freed at once.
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
        // qoi_encode allocates a new buffer on each call and the caller owns it, so allocation and
        // release are part of the time measured here.
        std::free(encoded);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * pixels.bytes.size()));
    state.counters["output bytes"] = double(size);
}

} // namespace

// The work happens in child processes, whose CPU time the library does not count by default. Wall
// time is therefore used for the iteration count and the rates of the four process benchmarks.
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
// These run inside this process, so the default CPU time fits them.
BENCHMARK_CAPTURE(BM_LzwLibraryCall, text, std::string("text"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LzwLibraryCall, image, std::string("image"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SmssmLossless, photo, std::string("photo"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QoiEncode, photo, std::string("photo"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SmssmLossless, image_rows, std::string("rows"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QoiEncode, image_rows, std::string("rows"))->Unit(benchmark::kMillisecond);

// --- The process race -------------------------------------------------------
//
// encoder_benchmarks --lzw_race=ROUNDS [--lzw_cpu=N] [--lzw_baseline=PROGRAM]
//                    [--lzw_inputs=DIR]
// runs lzw_encode_file and compress -c as processes on the same input, one
// after the other in each round (the order swapped every round), pinned to
// one core, and prints the median of each and of the per-round ratios. A
// baseline (another build of lzw_encode_file) runs in the same rounds, and
// its output must equal ours byte for byte. The inputs are kept in DIR.

namespace {

// Gives the text after "--name=" from the first argument that starts so: "--lzw_race=20" yields
// "20" for "lzw_race". A missing option and an empty value both come back as an empty string.
std::string OptionValue(int argc, char** argv, const std::string& name) {
    const std::string prefix = "--" + name + "=";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind(prefix, 0) == 0)
            return argv[i] + prefix.size();
    return {};
}

// Sorts its own copy, so the caller's values stay in round order for the listing by round. An even
// count averages the middle two: {1, 2, 4, 9} gives 3. Needs at least one value.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// With both ends passed, files of different length compare unequal even when one is the beginning
// of the other.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

// Needs at least one round, since the medians and extremes are taken over the rounds. Returns 0 on
// success, and 1 when pinning fails, a program cannot be run, or a baseline's output differs from
// ours.
int RunRace(int rounds, const std::string& cpu, const std::string& baseline,
            const std::string& keep) {
    if (!cpu.empty()) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(std::atoi(cpu.c_str()), &set);
        // Process id 0 means the caller. Children inherit the affinity mask, so pinning once here
        // covers every entrant.
        if (sched_setaffinity(0, sizeof set, &set) != 0) {
            std::fprintf(stderr, "cannot pin to core %s\n", cpu.c_str());
            return 1;
        }
    }
    struct Entrant {
        std::string name;
        std::vector<std::string> command;
    };
    // The positions are relied on below: 0 is ours, 1 is compress, and 2 is the baseline when one
    // is given.
    std::vector<Entrant> entrants{{"ours", {ProgramBeside("lzw_encode_file")}},
                                  {"compress", {"compress", "-c"}}};
    if (!baseline.empty())
        entrants.push_back({"baseline", {baseline}});
    std::printf("%d rounds, 16 MiB inputs, processes%s%s\n", rounds,
                cpu.empty() ? "" : " pinned to core ", cpu.c_str());
    std::printf("%-6s %-9s %10s %10s %10s %14s\n", "input", "program", "median ms", "min ms",
                "max ms", "output bytes");
    bool identical = true;
    for (const char* kind : {"text", "image"}) {
        const std::filesystem::path& in = InputFile(kind);
        // The directory must already exist, as copy_file does not create it. The copy is made
        // before any round is timed.
        if (!keep.empty())
            std::filesystem::copy_file(in, std::filesystem::path(keep) / kind,
                                       std::filesystem::copy_options::overwrite_existing);
        std::vector<std::vector<double>> times(entrants.size());
        std::vector<double> ratios; // compress's time over ours, per round
        std::vector<std::filesystem::path> outs;
        for (const Entrant& entrant : entrants)
            outs.push_back(Scratch(std::string(kind) + "-" + entrant.name));
        for (int round = 0; round < rounds; ++round) {
            for (size_t k = 0; k < entrants.size(); ++k) {
                // Odd rounds run backwards: with three entrants the order is 0, 1, 2 and then 2,
                // 1, 0. Neither end of the list always has the benefit, or the cost, of going
                // first.
                const size_t e = round % 2 ? entrants.size() - 1 - k : k;
                // The interval spans the spawn, the whole run of the program and the wait for its
                // exit.
                const auto begin = std::chrono::steady_clock::now();
                if (!RunProcess(entrants[e].command, in, outs[e])) {
                    std::fprintf(stderr, "cannot run %s\n", entrants[e].command[0].c_str());
                    return 1;
                }
                const std::chrono::duration<double, std::milli> took =
                    std::chrono::steady_clock::now() - begin;
                times[e].push_back(took.count());
            }
            // Taken once all entrants have run, so both back() values belong to this round. Above
            // 1 means ours was faster: 90 ms against 60 ms gives 1.50.
            ratios.push_back(times[1].back() / times[0].back());
        }
        // The sizes come from the files of the last round, as each round overwrites the one
        // before.
        for (size_t e = 0; e < entrants.size(); ++e)
            std::printf("%-6s %-9s %10.1f %10.1f %10.1f %14ju\n", kind, entrants[e].name.c_str(),
                        Median(times[e]), *std::min_element(times[e].begin(), times[e].end()),
                        *std::max_element(times[e].begin(), times[e].end()),
                        uintmax_t(std::filesystem::file_size(outs[e])));
        std::printf("%-6s compress / ours: median %.2fx, lowest round %.2fx, highest %.2fx\n", kind,
                    Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()));
        // Each round's ratio, so that one slow round shows as one.
        std::printf("%-6s compress / ours by round:", kind);
        for (double ratio : ratios)
            std::printf(" %.2f", ratio);
        std::printf("\n");
        if (!baseline.empty()) {
            const bool same = SameFile(outs[0], outs[2]);
            // Kept across both inputs, so a difference on the text still fails the race when the
            // image outputs match.
            identical = identical && same;
            // This is the ratio of the two medians, unlike the compress line above, which gives
            // the median of the ratios per round.
            std::printf("%-6s baseline / ours: median %.2fx; outputs %s\n", kind,
                        Median(times[2]) / Median(times[0]), same ? "identical" : "DIFFER");
        }
        for (const std::filesystem::path& out : outs)
            std::filesystem::remove(out);
    }
    return identical ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // Looked up before the benchmark library sees the arguments; a race returns without starting
    // the library at all.
    const std::string race = OptionValue(argc, argv, "lzw_race");
    if (!race.empty()) {
        const int result =
            RunRace(std::max(1, std::atoi(race.c_str())), OptionValue(argc, argv, "lzw_cpu"),
                    OptionValue(argc, argv, "lzw_baseline"), OptionValue(argc, argv, "lzw_inputs"));
        for (const char* kind : {"text", "image"})
            std::filesystem::remove(InputFile(kind));
        return result;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The input files are shared by all the process benchmarks, so they can go only after the last
    // one has run.
    for (const char* kind : {"text", "image"})
        std::filesystem::remove(InputFile(kind));
    return 0;
}
