// make_mount_inputs DIR: the mount benchmark's inputs (scripts/bench-mount.sh),
// made by the project's own writers: DIR/large.bin, one BIN archive of
// 100,000 small LZW-packed text members, and DIR/many/, 1,000 BIN archives
// of 8 text members each.
#include "tests/support/ArchiveWriters.h"
#include "tests/support/LzwEncoder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace quorlend::testing;

// Produces two contrasting loads: a single archive with a very long member list, and many archives
// with short ones. Each text is built from loop counters alone, packed with LzwEncode, gathered
// into an archive in memory and handed to WriteFile, which replaces a file of the same name. Write
// results collect in one flag that main checks at the end.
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
    // Creates DIR as well as DIR/many, and must come before the first write, because an ofstream
    // does not create directories.
    std::filesystem::create_directories(dir + "/many");
    std::vector<BinMember> members;
    for (uint32_t k = 0; k < 100000; ++k) {
        const std::string text = "member " + std::to_string(k) + " of the large archive\n";
        members.push_back(
            {"T" + std::to_string(k) + ".TXT", LzwEncode(Bytes(text.begin(), text.end()))});
    }
    bool ok = WriteFile(dir + "/large.bin", WriteBinArchive(members));
    for (uint32_t k = 0; k < 1000; ++k) {
        std::vector<BinMember> small;
        // The names M0.TXT to M7.TXT repeat in every small archive; the archive number in the text
        // keeps their contents distinct.
        for (uint32_t m = 0; m < 8; ++m) {
            const std::string text =
                "archive " + std::to_string(k) + ", member " + std::to_string(m) + "\n";
            small.push_back(
                {"M" + std::to_string(m) + ".TXT", LzwEncode(Bytes(text.begin(), text.end()))});
        }
        // With &= the write still runs after an earlier failure, where && would skip it.
        ok &= WriteFile(dir + "/many/a" + std::to_string(k) + ".bin", WriteBinArchive(small));
    }
    if (!ok) {
        std::fprintf(stderr, "make_mount_inputs: cannot write into '%s'\n", dir.c_str());
        return 1;
    }
    return 0;
}
