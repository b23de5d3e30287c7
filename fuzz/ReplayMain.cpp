// The fuzz targets' short smoke run inside the ordinary test suite: a target's
// entry point on its seeds, on every regression input kept for it, and on a
// fixed set of mutations of each, without libFuzzer and with any compiler.
// replay_<target> [--kept-only] <target name> [folder of regression inputs ...]
// --kept-only replays the kept regression inputs alone, each once as it is.
#include "fuzz/FuzzSeeds.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t MutationsPerInput = 100;
constexpr int SkippedExitCode = 77; // CTest's SKIP_RETURN_CODE

void Run(const Bytes& input) {
    LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
}

// Bit flips, interesting bytes, truncations, a repeated run and inserted
// noise: the cheapest of libFuzzer's mutations, from a fixed seed.
Bytes Mutate(const Bytes& input, std::mt19937& random) {
    Bytes out = input;
    const uint32_t edits = 1 + random() % 4;
    for (uint32_t e = 0; e < edits; ++e) {
        const size_t at = out.empty() ? 0 : random() % out.size();
        switch (random() % 5) {
        case 0:
            if (!out.empty())
                out[at] ^= uint8_t(1u << (random() % 8));
            break;
        case 1: {
            static const uint8_t interesting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
            if (!out.empty())
                out[at] = interesting[random() % sizeof interesting];
            break;
        }
        case 2:
            out.resize(at);
            break;
        case 3:
            if (!out.empty()) {
                const size_t length = 1 + random() % 16;
                Bytes run(out.begin() + long(at),
                          out.begin() + long(std::min(out.size(), at + length)));
                out.insert(out.begin() + long(at), run.begin(), run.end());
            }
            break;
        default:
            out.insert(out.begin() + long(at), uint8_t(random()));
            break;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    int first = 1;
    const bool keptOnly = argc > 1 && std::string(argv[1]) == "--kept-only";
    if (keptOnly)
        ++first;
    if (argc <= first) {
        std::fprintf(stderr, "usage: %s [--kept-only] <target name> [regression folder ...]\n",
                     argv[0]);
        return 2;
    }
    const std::string target = argv[first];
    std::vector<Bytes> inputs;
    if (!keptOnly)
        for (const quorlend::fuzz::Seed& seed : quorlend::fuzz::Seeds())
            if (seed.target == target)
                inputs.push_back(seed.bytes);
    size_t regressions = 0;
    for (int a = first + 1; a < argc; ++a) {
        if (!fs::is_directory(argv[a]))
            continue;
        for (const auto& file : fs::directory_iterator(argv[a])) {
            std::ifstream in(file.path(), std::ios::binary);
            inputs.emplace_back(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
            ++regressions;
        }
    }
    if (inputs.empty()) {
        // A kind whose writer has not landed yet has no seeds.
        std::printf("no inputs for %s: skipped\n", target.c_str());
        return SkippedExitCode;
    }
    std::mt19937 random(0x5EED);
    size_t runs = 0;
    const uint32_t mutations = keptOnly ? 0 : MutationsPerInput;
    for (const Bytes& input : inputs) {
        Run(input);
        ++runs;
        for (uint32_t m = 0; m < mutations; ++m, ++runs)
            Run(Mutate(input, random));
    }
    std::printf("%s: %zu inputs (%zu kept regressions), %zu runs\n", target.c_str(), inputs.size(),
                regressions, runs);
    return 0;
}
