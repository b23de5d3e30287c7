// Writes the seed corpora of the fuzz targets from the project's own fixture
// writers: quorlend-fuzz-seeds <folder> makes <folder>/<target>/<seed>.
#include "fuzz/FuzzSeeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

// Builds the whole seed list in memory, then writes one file per seed and tallies them by target
// for the closing report.
int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    std::map<std::string, int> perTarget;
    for (const quorlend::fuzz::Seed& seed : quorlend::fuzz::Seeds()) {
        fs::path folder = fs::path(argv[1]) / seed.target;
        fs::create_directories(folder);
        // Binary mode keeps 0x0A bytes from becoming 0x0D 0x0A on Windows; a rerun replaces files
        // of the same name and leaves others.
        std::ofstream out(folder / seed.name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(seed.bytes.data()),
                  std::streamsize(seed.bytes.size()));
        // A target's first seed creates its entry at 0, making it 1.
        ++perTarget[seed.target];
    }
    for (const auto& [target, count] : perTarget)
        std::printf("%-26s %d seeds\n", target.c_str(), count);
    return 0;
}
