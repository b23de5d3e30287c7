// quorlend-samples DIR: writes the sample archives of every kind into DIR.
#include "tests/support/SampleArchives.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

// Returns 2 for a wrong argument count, 1 at the first file that cannot be written (earlier files
// stay), and 0 when all are done.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: quorlend-samples DIR\n", stderr);
        return 2;
    }
    std::error_code error;
    // The error is not examined here: if the folder is missing, opening the first file in it fails
    // and is reported below.
    std::filesystem::create_directories(argv[1], error);
    for (const auto& sample : quorlend::testing::SampleArchives()) {
        std::string path = (std::filesystem::path(argv[1]) / sample.fileName).string();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(sample.bytes.data()),
                  std::streamsize(sample.bytes.size()));
        // A failed open also ends up here, since the write leaves the stream in its failed state.
        if (!out) {
            std::fprintf(stderr, "quorlend-samples: cannot write '%s'\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
