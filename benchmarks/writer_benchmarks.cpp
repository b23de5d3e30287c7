// Writing whole archives through the library's writers: 1,000, 10,000 and
// 100,000 members of a few hundred bytes each, for every kind that stores
// files, so that the time per member (the per_member counter) shows whether
// writing stays linear in the archive's size.
#include "formats/BinWriter.h"
#include "formats/VafWriter.h"
#include "formats/VctWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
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

// Each member keeps raw pointers into the names and contents of its own set. Returning the set
// moves or elides the vectors, which leaves their elements where they are; a copy would still
// point into the original.
MemberSet MakeMembers(uint32_t count, MemberStorage storage) {
    MemberSet set;
    // All three vectors get their final size before any pointer is taken, because a later growth
    // would move the strings and leave name pointing at freed memory.
    set.names.resize(count);
    set.contents.resize(count);
    set.members.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "S%06u.TXT", i);
        set.names[i] = name;
        std::string text = "RIFF line " + std::to_string(i) + ": ";
        // Whole phrases are added until the text reaches or passes 300 bytes, then the resize cuts
        // it to exactly MemberBytes.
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

void WriteArchive(benchmark::State& state, ArchiveWriterFn write, MemberStorage storage) {
    const uint32_t count = uint32_t(state.range(0));
    // Built before the timed loop, so only the writer and the life of its output are measured.
    const MemberSet set = MakeMembers(count, storage);
    for (auto _ : state) {
        ArchiveLayout archive;
        WriteProblem problem;
        if (write(set.members.data(), count, archive, problem) != ResultOk) {
            state.SkipWithError(WriteFaultText(problem.fault));
            return;
        }
        benchmark::DoNotOptimize(archive.data());
    }
    // The rate is members times iterations over elapsed time, and inverting it gives seconds per
    // member: 1,000 members in 2 ms show as 2 microseconds.
    state.counters["per_member"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Widening comes first because 100,000 members make 30,000,000 bytes an iteration, which
    // passes 32 bits after 143 iterations.
    state.SetBytesProcessed(int64_t(state.iterations()) * count * MemberBytes);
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

} // namespace

BENCHMARK(BM_WriteBin)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteVct)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteVaf)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
