// make_mount_inputs DIR: the mount benchmark's inputs (scripts/bench-mount.sh),
// made by the project's own writers: DIR/large.bin, one BIN archive of
// 100,000 small LZW-packed text members, and DIR/many/, 1,000 copies of the
// sample archives of every kind (250 of each) with their own names.
#include "tests/support/ArchiveWriters.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/SampleArchives.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace quorlend::testing;

bool WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_mount_inputs DIR\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    std::filesystem::create_directories(dir + "/many");
    std::vector<BinMember> members;
    for (uint32_t k = 0; k < 100000; ++k) {
        const std::string text = "member " + std::to_string(k) + " of the large archive\n";
        members.push_back(
            {"T" + std::to_string(k) + ".TXT", LzwEncode(Bytes(text.begin(), text.end()))});
    }
    bool ok = WriteFile(dir + "/large.bin", WriteBinArchive(members));
    const std::vector<SampleArchive> samples = SampleArchives();
    for (uint32_t k = 0; k < 1000; ++k) {
        const SampleArchive& sample = samples[k % samples.size()];
        ok &= WriteFile(dir + "/many/" + std::to_string(k) + "-" + sample.fileName, sample.bytes);
    }
    if (!ok) {
        std::fprintf(stderr, "make_mount_inputs: cannot write into '%s'\n", dir.c_str());
        return 1;
    }
    return 0;
}
