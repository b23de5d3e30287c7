// Writing whole archives through the library's writers: 1,000, 10,000 and
// 100,000 members of a few hundred bytes each, for every kind, so that the
// time per member (the per_member counter) shows whether writing stays
// linear in the archive's size. Beside them, the floor of any writer: the
// same members' bytes copied one after another into one buffer.
#include "formats/BinWriter.h"
#include "formats/SmssmWriter.h"
#include "formats/VafWriter.h"
#include "formats/VctWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace quorlend;

constexpr uint32_t MemberBytes = 300;

// Distinct names and contents: a script line that names its member.
struct MemberSet {
    std::vector<std::string> names;
    std::vector<std::vector<uint8_t>> contents;
    std::vector<ArchiveMember> members;
};

MemberSet MakeMembers(uint32_t count, MemberStorage storage) {
    MemberSet set;
    set.names.resize(count);
    set.contents.resize(count);
    set.members.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "S%06u.TXT", i);
        set.names[i] = name;
        std::string text = "RIFF line " + std::to_string(i) + ": ";
        while (text.size() < MemberBytes)
            text += "the translator's line, again and again; ";
        text.resize(MemberBytes);
        set.contents[i].assign(text.begin(), text.end());
        ArchiveMember& member = set.members[i];
        member.name = set.names[i].c_str();
        member.storage = storage;
        member.bytes = set.contents[i].data();
        member.size = MemberBytes;
    }
    return set;
}

// SMSSM stores pictures: 10 by 10 pixels (400 bytes of RGBA) each, a
// gradient that differs from member to member.
constexpr uint32_t PictureSide = 10;

MemberSet MakePictures(uint32_t count) {
    MemberSet set;
    set.contents.resize(count);
    set.members.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::vector<uint8_t>& rgba = set.contents[i];
        rgba.resize(size_t(4) * PictureSide * PictureSide);
        for (uint32_t p = 0; p < PictureSide * PictureSide; ++p) {
            rgba[4 * p] = uint8_t(i + p);
            rgba[4 * p + 1] = uint8_t((i >> 8) + 3 * p);
            rgba[4 * p + 2] = uint8_t(p * 7);
            rgba[4 * p + 3] = 255;
        }
        ArchiveMember& member = set.members[i];
        member.storage = MemberStorage::SmssmFull;
        member.picture = PictureSource{PictureSide, PictureSide, rgba.data()};
    }
    return set;
}

void WriteSet(benchmark::State& state, ArchiveWriterFn write, const MemberSet& set,
              uint32_t memberBytes) {
    const uint32_t count = uint32_t(set.members.size());
    for (auto _ : state) {
        ArchiveLayout archive;
        WriteProblem problem;
        if (write(set.members.data(), count, archive, problem) != ResultOk) {
            state.SkipWithError(WriteFaultText(problem.fault));
            return;
        }
        benchmark::DoNotOptimize(archive.data());
    }
    state.counters["per_member"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(int64_t(state.iterations()) * count * memberBytes);
}

void WriteArchive(benchmark::State& state, ArchiveWriterFn write, MemberStorage storage) {
    WriteSet(state, write, MakeMembers(uint32_t(state.range(0)), storage), MemberBytes);
}

void BM_WriteBin(benchmark::State& state) {
    WriteArchive(state, WriteBinArchive, MemberStorage::Packed);
}
void BM_WriteVct(benchmark::State& state) {
    WriteArchive(state, WriteVctArchive, MemberStorage::Packed);
}
void BM_WriteVaf(benchmark::State& state) {
    WriteArchive(state, WriteVafArchive, MemberStorage::Stored);
}
void BM_WriteSmssm(benchmark::State& state) {
    WriteSet(state, WriteSmssmArchive, MakePictures(uint32_t(state.range(0))),
             4 * PictureSide * PictureSide);
}

// The VAF archive's bytes without its table: every member copied behind
// the one before into one buffer of the whole size, had once for all the
// iterations (no allocation, no first touch of fresh pages).
void BM_CopyMembers(benchmark::State& state) {
    const uint32_t count = uint32_t(state.range(0));
    const MemberSet set = MakeMembers(count, MemberStorage::Stored);
    std::vector<uint8_t> copy(size_t(count) * MemberBytes);
    for (auto _ : state) {
        uint8_t* at = copy.data();
        for (const ArchiveMember& member : set.members) {
            std::memcpy(at, member.bytes, member.size);
            at += member.size;
        }
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["per_member"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(int64_t(state.iterations()) * count * MemberBytes);
}

} // namespace

BENCHMARK(BM_WriteBin)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteVct)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteVaf)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSmssm)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyMembers)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
