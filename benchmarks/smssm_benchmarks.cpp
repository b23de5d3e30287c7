// DecodeSmssmBlocks on a 1024 x 1024 picture (128 x 128 blocks) in five
// mixes, each on every decoder path (BM_DecodePhotoLikeMix/avx2), memcpy of the same 3-MiB pixel
// area for scale, the extraction of the last picture of a chain of 20 through
// GetFile, one picture through GetFile against decoding it and one copy into
// a new block, and a chain of 50 shown in order against its pictures each
// decoded once.
#include "plugin/Exports.h"
#include "plugin/ModuleEntry.h"
#include "smssm/SmssmBlockDecoder.h"
#include "smssm/SmssmDecoderPath.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/HostBlocks.h"
#include "tests/support/SmssmEncoder.h"
#include "tests/support/TempFiles.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <random>
#include <string>

namespace {

using namespace quorlend;
using testing::Bytes;
using testing::SmssmPixels;

constexpr uint32_t Blocks = 128;
constexpr uint32_t Pixels = 8 * Blocks * 8 * Blocks;
constexpr uint32_t AreaBytes = 3 * Pixels; // 3 MiB

void SetPixelRate(benchmark::State& state, uint32_t pixelsPerIteration) {
    state.counters["Mpixel/s"] = benchmark::Counter(
        double(state.iterations()) * pixelsPerIteration / 1e6, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * pixelsPerIteration * 3);
}

// Every block with the same flag and random residual bytes: any byte pattern
// is a valid field.
Bytes UniformPicture(uint8_t flag) {
    std::mt19937 random(flag);
    testing::ByteWriter w;
    w.U8(0).U8(0).Le16(8 * Blocks).Le16(8 * Blocks).U8(Blocks).U8(Blocks);
    w.Fill(Blocks * Blocks, flag);
    for (uint32_t i = 0; i < Blocks * Blocks * SmssmBlockRecordSize(flag); ++i)
        w.U8(uint8_t(random()));
    return w.bytes();
}

const SmssmPixels& Photo() {
    static const SmssmPixels photo = testing::MakePhotoLikePixels(Blocks, Blocks, 1024);
    return photo;
}

// A fade of the whole picture with fresh noise: every block changes.
SmssmPixels Faded(const SmssmPixels& base) {
    SmssmPixels faded = base;
    std::mt19937 random(77);
    for (uint8_t& b : faded.bytes)
        b = uint8_t(b * 7 / 8 + random() % 5);
    return faded;
}

// One decoding benchmark's input, made once: repetitions of a benchmark
// (perf stat over --benchmark_repetitions) then cost only the decoding.
struct DecodeCase {
    Bytes member;
    Bytes pixels; // decoded into again and again; a difference adds up
    std::map<std::string, double> counters;
};

DecodeCase MakeDecodeCase(Bytes member, Bytes startPixels) {
    DecodeCase c{std::move(member), std::move(startPixels), {}};
    const uint32_t blocks = uint32_t(c.member[6]) * c.member[7];
    double coding[4] = {0, 0, 0, 0};
    double empty = 0;
    for (uint32_t i = 0; i < blocks; ++i) {
        const uint8_t flag = c.member[8 + i];
        if (flag == SmssmEmptyBlockFlag) {
            ++empty;
            continue;
        }
        for (uint32_t k = 0; k < 3; ++k)
            ++coding[uint32_t(CodingOfComponent(flag, k))];
    }
    c.counters["empty%"] = 100 * empty / blocks;
    for (uint32_t k = 0; k < 4; ++k)
        c.counters["R" + std::to_string(2 * k + 2) + "%"] = 100 * coding[k] / (3 * blocks);
    c.counters["streamMiB"] = double(c.member.size()) / (1 << 20);
    return c;
}

void RunDecode(benchmark::State& state, DecodeCase& c, SmssmDecoderPath path) {
    if (!UseSmssmDecoderPath(path)) {
        state.SkipWithError(
            (std::string("the processor cannot run the ") + SmssmDecoderPathName(path) + " path")
                .c_str());
        return;
    }
    const SmssmPictureHeader header = ReadSmssmPictureHeader(c.member.data());
    for (auto _ : state) {
        Result result =
            DecodeSmssmBlocks(header, c.member.data() + 8, uint32_t(c.member.size() - 8),
                              c.pixels.data(), uint32_t(c.pixels.size()));
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, Pixels);
    for (const auto& [name, value] : c.counters)
        state.counters[name] = value;
}

DecodeCase& AllResidual2() {
    static DecodeCase c = MakeDecodeCase(UniformPicture(0x00), Bytes(AreaBytes));
    return c;
}
DecodeCase& AllResidual8() {
    static DecodeCase c = MakeDecodeCase(UniformPicture(0x3F), Bytes(AreaBytes));
    return c;
}
DecodeCase& PhotoLikeMix() {
    static DecodeCase c =
        MakeDecodeCase(testing::EncodeSmssmFullPicture(Photo()), Bytes(AreaBytes));
    return c;
}
DecodeCase& DifferenceOfARegion() {
    static DecodeCase c = MakeDecodeCase(
        testing::EncodeSmssmDifferencePicture(Photo(), testing::MakeChangedPixels(Photo(), 5)),
        Photo().bytes);
    return c;
}
DecodeCase& DifferenceOfAFade() {
    static DecodeCase c = MakeDecodeCase(
        testing::EncodeSmssmDifferencePicture(Photo(), Faded(Photo())), Photo().bytes);
    return c;
}

// BM_Decode<case>/<path> for every case and decoder path.
bool RegisterDecodeBenchmarks() {
    struct Case {
        const char* name;
        DecodeCase& (*make)();
    };
    static const Case cases[] = {{"BM_DecodeAllResidual2", &AllResidual2},
                                 {"BM_DecodeAllResidual8", &AllResidual8},
                                 {"BM_DecodePhotoLikeMix", &PhotoLikeMix},
                                 {"BM_DecodeDifferenceOfARegion", &DifferenceOfARegion},
                                 {"BM_DecodeDifferenceOfAFade", &DifferenceOfAFade}};
    for (const Case& c : cases)
        for (SmssmDecoderPath path : AllSmssmDecoderPaths)
            benchmark::RegisterBenchmark(
                (std::string(c.name) + "/" + SmssmDecoderPathName(path)).c_str(),
                [&c, path](benchmark::State& state) { RunDecode(state, c.make(), path); })
                ->Unit(benchmark::kMillisecond);
    return true;
}

void BM_MemcpyPixelArea(benchmark::State& state) {
    Bytes from(AreaBytes, 0x5A);
    Bytes to(AreaBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), AreaBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, Pixels);
}

// `length` pictures, each a difference on the one before (a region moved
// and recoloured, as in an animation). With linked false the difference
// pictures name no base (differenceFlag 2): each is decoded alone, onto a
// cleared block.
std::vector<testing::SmssmArchivePicture> ChainPictures(uint16_t length, bool linked = true) {
    std::vector<testing::SmssmArchivePicture> pictures;
    SmssmPixels previous = Photo();
    pictures.push_back({testing::EncodeSmssmFullPicture(previous), 0});
    for (uint16_t k = 1; k < length; ++k) {
        SmssmPixels next = testing::MakeChangedPixels(previous, k);
        if (linked)
            pictures.push_back({testing::EncodeSmssmDifferencePicture(previous, next), k});
        else
            pictures.push_back(
                {testing::EncodeSmssmDifferencePicture(previous, next, {}, {2, 0, 0}), 0});
        previous = next;
    }
    return pictures;
}

// An archive of those pictures, written once; the module attached and the
// index cached before the measured loop.
struct ChainArchive {
    std::vector<testing::SmssmArchivePicture> pictures;
    testing::TempDir dir;
    std::string path;
    explicit ChainArchive(uint16_t length, bool linked = true)
        : pictures(ChainPictures(length, linked)),
          path(dir.Write("chain.dat", testing::WriteSmssmArchive(pictures))) {}
};

bool ExtractMember(benchmark::State& state, const ChainArchive& chain, size_t k) {
    platform::MemoryHandle handle = nullptr;
    if (GetFile(chain.path.c_str(), testing::SmssmPictureOffset(chain.pictures, k), &handle,
                FlagMemberToMemory, nullptr, 0) != ResultOk) {
        state.SkipWithError("extraction failed");
        return false;
    }
    platform::FreeMovable(handle);
    return true;
}

// Twenty pictures, each a difference on the one before; GetFile of the last
// composes the chain from its full picture. The index is cached after the
// first call.
void BM_ExtractLastOfAChainOf20(benchmark::State& state) {
    const ChainArchive chain(20);
    ModuleSession module;
    UseSmssmDecoderPath(PreferredSmssmDecoderPath());
    for (auto _ : state)
        if (!ExtractMember(state, chain, 19))
            break;
    SetPixelRate(state, 20 * Pixels);
}

// GetFile of one picture that stands alone, with the index cached: picture
// `member` of ChainPictures(2, false), the full picture (0) or a difference
// of a region that names no base (1), which the block is cleared for.
void ExtractOnePicture(benchmark::State& state, size_t member) {
    const ChainArchive archive(2, false);
    ModuleSession module;
    UseSmssmDecoderPath(PreferredSmssmDecoderPath());
    for (auto _ : state)
        if (!ExtractMember(state, archive, member))
            break;
    SetPixelRate(state, Pixels);
}

void BM_GetFileOfAFullPicture(benchmark::State& state) {
    ExtractOnePicture(state, 0);
}

void BM_GetFileOfADifferenceAlone(benchmark::State& state) {
    ExtractOnePicture(state, 1);
}

// What GetFile of such a picture cannot do without: decoding its blocks into
// a pixel area already in memory (cleared first for the difference, as the
// composition does), and one copy of the BMP file into a new movable block,
// the kind that the host gets.
void DecodeAndCopyOnePicture(benchmark::State& state, size_t member) {
    const std::vector<testing::SmssmArchivePicture> pictures = ChainPictures(2, false);
    const Bytes& bytes = pictures[member].bytes;
    const SmssmPictureHeader header = ReadSmssmPictureHeader(bytes.data());
    const uint32_t fileSize = AreaBytes + 54;
    UseSmssmDecoderPath(PreferredSmssmDecoderPath());
    Bytes bmp(fileSize);
    for (auto _ : state) {
        if (header.differenceFlag != 0)
            std::memset(bmp.data() + 54, 0, AreaBytes);
        Result result = DecodeSmssmBlocks(header, bytes.data() + 8, uint32_t(bytes.size() - 8),
                                          bmp.data() + 54, AreaBytes);
        benchmark::DoNotOptimize(result);
        platform::MemoryHandle block = platform::AllocMovable(fileSize, false);
        auto* to = static_cast<uint8_t*>(platform::LockMovable(block));
        std::memcpy(to, bmp.data(), fileSize);
        benchmark::ClobberMemory();
        platform::UnlockMovable(block);
        platform::FreeMovable(block);
    }
    SetPixelRate(state, Pixels);
}

void BM_DecodeAndCopyAFullPicture(benchmark::State& state) {
    DecodeAndCopyOnePicture(state, 0);
}

void BM_DecodeAndCopyADifferenceAlone(benchmark::State& state) {
    DecodeAndCopyOnePicture(state, 1);
}

constexpr uint16_t LongChain = 50;

// GetFile of every member of the archive in order, full picture first.
void ExtractEveryMemberInOrder(benchmark::State& state, bool linked) {
    const ChainArchive chain(LongChain, linked);
    ModuleSession module;
    UseSmssmDecoderPath(PreferredSmssmDecoderPath());
    for (auto _ : state)
        for (size_t k = 0; k < LongChain; ++k)
            if (!ExtractMember(state, chain, k))
                return;
    SetPixelRate(state, LongChain * Pixels);
}

// A host showing a chain of 50 picture by picture. The goal is at most
// twice the time of decoding each picture once: BM_ExtractEachOfAChainOf50Alone
// through GetFile, BM_DecodeEachOfAChainOf50Once the decoder alone.
void BM_ExtractAChainOf50InOrder(benchmark::State& state) {
    ExtractEveryMemberInOrder(state, true);
}

// The same 50 pictures with no links, each extracted once: every picture
// decoded once into a block of its own, as the host gets it.
void BM_ExtractEachOfAChainOf50Alone(benchmark::State& state) {
    ExtractEveryMemberInOrder(state, false);
}

// The same 50 pictures, each decoded once onto the one before in one pixel
// area: the decoder's work alone, without the blocks the host gets.
void BM_DecodeEachOfAChainOf50Once(benchmark::State& state) {
    const std::vector<testing::SmssmArchivePicture> pictures = ChainPictures(LongChain);
    UseSmssmDecoderPath(PreferredSmssmDecoderPath());
    Bytes pixels(AreaBytes);
    for (auto _ : state)
        for (const testing::SmssmArchivePicture& picture : pictures) {
            const SmssmPictureHeader header = ReadSmssmPictureHeader(picture.bytes.data());
            Result result =
                DecodeSmssmBlocks(header, picture.bytes.data() + 8,
                                  uint32_t(picture.bytes.size() - 8), pixels.data(), AreaBytes);
            benchmark::DoNotOptimize(result);
            benchmark::ClobberMemory();
        }
    SetPixelRate(state, LongChain * Pixels);
}

BENCHMARK(BM_MemcpyPixelArea)->Unit(benchmark::kMillisecond);
const bool decodeBenchmarks = RegisterDecodeBenchmarks();
BENCHMARK(BM_GetFileOfAFullPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndCopyAFullPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetFileOfADifferenceAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndCopyADifferenceAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractLastOfAChainOf20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractAChainOf50InOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractEachOfAChainOf50Alone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeEachOfAChainOf50Once)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
