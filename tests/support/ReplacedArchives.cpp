/*
 * Makes pairs of archives that are hard to tell apart by size, and puts one in the place of
 * another at a path. Equal sizes come from equal member lengths and from texts that differ just in
 * their letters, so a reader that goes by size alone would take the new file for the old one. One
 * way of replacing gives the path a new file, the other keeps the path's file and moves its write
 * time.
 */
#include "tests/support/ReplacedArchives.h"

#include "tests/support/LzwEncoder.h"
#include "tests/support/TempFiles.h"

#include <chrono>
#include <filesystem>

namespace quorlend::testing {
namespace {

// The same pattern of letters spelt with other letters: the encoder makes
// the same codes of it, so the stored sizes are equal.
Bytes Pattern(const char* letters, size_t length) {
    // letters must hold three characters. With "abc" the text starts abbbccca, and "xyz" gives
    // xyyyzzzx.
    Bytes text(length);
    for (size_t i = 0; i < length; ++i)
        text[i] = uint8_t(letters[(i * i + i / 3) % 3]);
    return text;
}

// names is two five-character names run together: "FIRSTOTHER" gives FIRST and OTHER.
Bytes BinOf(const char* names, const char* letters) {
    LzwEncodeOptions acp;
    acp.acpForm = true;
    return WriteBinArchive({{std::string(names, 5), LzwEncode(Pattern(letters, 700))},
                            {std::string(names + 5, 5), LzwEncode(Pattern(letters, 90), acp)}});
}

} // namespace

ReplacedArchives MakeReplacedArchives() {
    ReplacedArchives archives;
    // Both VAF archives hold 347 bytes of contents in three members: 40 + 300 + 7 here, 40 + 100 +
    // 207 below.
    archives.vaf = WriteVafArchive({Bytes(40, 'v'), Bytes(300, 'w'), Bytes(7, 'x')});
    archives.laterVaf = WriteVafArchive({Bytes(40, 'V'), Bytes(100, 'a'), Bytes(207, 'b')});
    archives.bin = BinOf("FIRSTOTHER", "abc");
    archives.otherBin = BinOf("THIRDFOUR.", "xyz");
    return archives;
}

void ReplaceByRename(const std::string& path, const Bytes& bytes) {
    const std::string fresh = path + ".new";
    TempDir::WriteTo(fresh, bytes);
    std::filesystem::rename(fresh, path);
}

void RewriteLater(const std::string& path, const Bytes& bytes) {
    // Read before the rewrite, which changes it. Two seconds on the old time make a difference
    // even where the file system keeps coarse times or the rewrite follows at once.
    const auto before = std::filesystem::last_write_time(path);
    TempDir::WriteTo(path, bytes);
    std::filesystem::last_write_time(path, before + std::chrono::seconds(2));
}

} // namespace quorlend::testing
