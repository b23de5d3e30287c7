#include "fuzz/FuzzSeeds.h"

#include "formats/ArchiveKinds.h"
#include "tests/hardening/RepresentativeArchives.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/BmpWriter.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/OverclaimingMembers.h"
#include "tests/support/SampleArchives.h"
#include "tests/support/WindowsNameCases.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace quorlend::fuzz {
namespace {

namespace fs = std::filesystem;
using quorlend::testing::ByteWriter;
using Bytes = std::vector<uint8_t>;

std::string Lower(const std::string& text) {
    std::string lower;
    for (char c : text)
        lower += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower;
}

// The first kind whose mask names extension ("*.dat" in "*.vaf;*.dat"), as
// a host picks the kind of a file it is given; null for none.
const ArchiveKindInfo* KindOfExtension(const std::string& extension) {
    for (const ArchiveKindInfo& kind : ArchiveKinds) {
        const std::string mask = std::string(";") + kind.filterMask + ";";
        if (mask.find(";*" + Lower(extension) + ";") != std::string::npos)
            return &kind;
    }
    return nullptr;
}

// Width 16 x height 8 in a 2 x 1 grid with an empty block and a block of
// 2-bit residuals; a 1 x 1 grid with 8-bit residuals in every component; the
// 2 x 1 picture again as a difference picture; a 13-pixel-wide picture.
std::vector<Bytes> Pictures() {
    using hardening::SmssmPicture;
    return {SmssmPicture(0, 16, 8, 2, 1, {0x80, 0x00}), SmssmPicture(0, 8, 8, 1, 1, {0x3F}),
            SmssmPicture(1, 16, 8, 2, 1, {0x15, 0x80}), SmssmPicture(0, 13, 8, 2, 1, {0x2A, 0x80})};
}

// The composition target's layout: count, entry, shortfall, per picture a
// base index and a 16-bit length, then the pictures.
Bytes Chain(const std::vector<Bytes>& pictures, const std::vector<int8_t>& bases, uint8_t entry) {
    ByteWriter out;
    out.U8(uint8_t(pictures.size() - 1)).U8(entry).U8(0);
    for (size_t i = 0; i < pictures.size(); ++i)
        out.U8(uint8_t(bases[i])).Le16(uint16_t(pictures[i].size()));
    for (const Bytes& picture : pictures)
        out.Bytes(picture);
    return out.bytes();
}

// A DIFF image without its magic (the target adds it): width, height, the
// bit count with its zero high half, 16 unread bytes, then the operations.
Bytes DiffImage(uint32_t width, uint32_t height, uint16_t bitCount, const Bytes& operations) {
    ByteWriter out;
    out.Le32(width).Le32(height).Le16(bitCount).Le16(0).Fill(16, 0).Bytes(operations);
    return out.bytes();
}

// The 2 x 2 image of 32 bits: copy 2 pixels, next row, copy 1 pixel after a
// skip of 1, end; and the same shape for every other bit count, with pixels
// of bitCount / 8 bytes (none for 1 and 4 bits).
std::vector<Seed> DiffSeeds() {
    std::vector<Seed> seeds;
    for (uint16_t bits : {1, 4, 8, 16, 24, 32}) {
        const uint32_t pixel = bits / 8;
        ByteWriter ops;
        ops.U8(0).U8(3).Fill(2 * pixel, 0x11).U8(0).U8(0).U8(1).U8(0).U8(2).Fill(pixel, 0x22);
        ops.U8(0).U8(1);
        seeds.push_back({"fuzz_diff_to_bmp", "diff-" + std::to_string(bits),
                         DiffImage(2, 2, bits, ops.bytes())});
    }
    seeds.push_back({"fuzz_diff_to_bmp", "only-end", DiffImage(640, 480, 32, {0, 1})});
    // A stream that runs off the end of its 2 x 2 picture at once.
    seeds.push_back({"fuzz_diff_to_bmp", "two-by-two-32",
                     DiffImage(2, 2, 32, {2, 0, 2, 0, 32, 0, 0, 3, 1, 2, 3, 4, 5, 6,
                                          7, 8, 0, 0, 1,  0, 2, 9, 9, 9, 9, 0, 1, 0})});
    seeds.push_back({"fuzz_diff_to_bmp", "odd-width-24",
                     DiffImage(13, 3, 24, {5, 0, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9})});
    return seeds;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Member streams in both forms: text, a run that fills the dictionary's
// early entries, DIFF images of every bit count, with a small block reset
// interval and without the end mark, and members that declare more than
// their codes can produce; the LZW target gets each behind a few output
// caps, the BIN and VCT targets an archive per DIFF bit count and the
// archives that hold such a member.
std::vector<Seed> LzwSeeds() {
    std::vector<Seed> seeds;
    testing::LzwEncodeOptions plain;
    testing::LzwEncodeOptions acp;
    acp.acpForm = true;
    testing::LzwEncodeOptions resets;
    resets.resetEveryCodes = 5;
    testing::LzwEncodeOptions unmarked;
    unmarked.endMark = false;
    const Bytes text = Text("LZW text, LZW text, LZW text and more LZW text");
    std::vector<std::pair<std::string, Bytes>> members = {
        {"text-plain", testing::LzwEncode(text, plain)},
        {"text-acp", testing::LzwEncode(text, acp)},
        {"text-resets", testing::LzwEncode(text, resets)},
        {"text-unmarked", testing::LzwEncode(text, unmarked)},
        {"run", testing::LzwEncode(Bytes(600, 'a'), plain)},
    };
    for (uint16_t bits : {1, 4, 8, 16, 24, 32})
        members.push_back(
            {"diff-" + std::to_string(bits),
             testing::LzwEncode(hardening::SmallDiffImage(bits), bits % 2 ? plain : acp)});
    // Members that declare more than their codes can produce, and a run at
    // the edge of what its codes can.
    members.push_back({"claims-2gib", testing::OverclaimingMember()});
    members.push_back({"claims-40", testing::LzwCodeWriter(40, false).Code(300, 9).Finish()});
    members.push_back({"run-of-300-codes", testing::RunOfOneByte('r', 300, true)});
    for (const auto& [name, stored] : members) {
        for (uint32_t cap : {32u, 0x1000u, 0x10000u}) {
            ByteWriter input;
            input.Le32(cap).Bytes(stored);
            seeds.push_back(
                {"fuzz_lzw_member", name + "-cap" + std::to_string(cap), input.bytes()});
        }
    }
    for (uint16_t bits : {1, 4, 8, 16, 24, 32}) {
        const Bytes stored = testing::LzwEncode(hardening::SmallDiffImage(bits), acp);
        seeds.push_back(
            {"fuzz_bin_archive", "diff-" + std::to_string(bits) + ".bin",
             testing::WriteBinArchive({{"IMAGE.BMP", stored}, {"TEXT.TXT", members[0].second}})});
        seeds.push_back({"fuzz_vct_archive", "diff-" + std::to_string(bits) + ".vct",
                         testing::WriteVctArchive(
                             {{"IMAGE", "BMP", stored}, {"TEXT", "TXT", members[1].second}},
                             uint8_t(bits % 3))});
    }
    seeds.push_back({"fuzz_vct_archive", "claims-2gib.vct", testing::OverclaimingVctArchive()});
    seeds.push_back({"fuzz_bin_archive", "claims-2gib.bin", testing::OverclaimingBinArchive()});
    // DIFF pictures that no BMP file can hold: a negative width, rows past
    // 32 bits, a stride that wraps. Delivered, and listed, as they decode.
    std::vector<testing::BinMember> noBmp;
    const struct {
        const char* name;
        uint32_t width, height;
    } sides[] = {
        {"NEGATIVE.BMP", 0xFFFFFFB6, 1}, {"HUGE.BMP", 65536, 65537}, {"WIDE.BMP", 0x40000001, 3}};
    for (const auto& side : sides) {
        ByteWriter diff;
        diff.Text("DIFF").Le32(side.width).Le32(side.height).Le16(32).Fill(18, 0).U8(0).U8(1);
        noBmp.push_back({side.name, testing::LzwEncode(diff.bytes(), acp)});
    }
    seeds.push_back({"fuzz_bin_archive", "diff-no-bmp.bin", testing::WriteBinArchive(noBmp)});
    // Members named like Windows devices, or only by trailing dots or spaces.
    std::vector<testing::BinMember> devices;
    for (const testing::WindowsNameCase& name : testing::WindowsNameCases())
        devices.push_back({name.member, testing::LzwEncode(
                                            Bytes(name.member.begin(), name.member.end()), plain)});
    seeds.push_back({"fuzz_bin_archive", "windows-names.bin", testing::WriteBinArchive(devices)});
    return seeds;
}

// The tool's BMP reading: a picture of every form it reads, and the hostile
// files (short and missing colour tables, pixel data inside the headers,
// huge pictures in a few bytes), also as members of a VAF archive.
std::vector<Seed> BmpSeeds() {
    using testing::BmpFields;
    std::vector<Seed> seeds;
    auto form = [&](const std::string& name, uint16_t bitCount, uint32_t headerSize,
                    uint32_t compression, std::vector<uint32_t> masks, uint32_t tableEntries,
                    int32_t height) {
        BmpFields fields;
        fields.headerSize = headerSize;
        fields.width = 5;
        fields.height = height;
        fields.bitCount = bitCount;
        fields.compression = compression;
        fields.masks = std::move(masks);
        fields.tableEntries = tableEntries;
        const uint32_t rowSize = (5 * bitCount + 31) / 32 * 4;
        for (uint32_t i = 0; i < rowSize * uint32_t(height < 0 ? -height : height); ++i)
            fields.pixels.push_back(uint8_t(i * 29 + 3));
        seeds.push_back({"fuzz_bmp_pixels", name, testing::WriteBmpFile(fields)});
    };
    form("palette-1", 1, 40, 0, {}, 2, 3);
    form("palette-4", 4, 40, 0, {}, 16, 3);
    form("palette-8", 8, 40, 0, {}, 256, 3);
    form("palette-8-top-down", 8, 40, 0, {}, 256, -3);
    form("core-8", 8, 12, 0, {}, 256, 3);
    form("core-24", 24, 12, 0, {}, 0, 3);
    form("rgb-555", 16, 40, 0, {}, 0, 3);
    form("rgb-565", 16, 40, 3, {0xF800, 0x07E0, 0x001F}, 0, 3);
    form("rgb-24", 24, 40, 0, {}, 0, 3);
    form("rgb-32", 32, 40, 0, {}, 0, 3);
    form("rgba-v4", 32, 108, 0, {}, 0, 3);
    form("rgb-v5", 24, 124, 0, {}, 0, -3);
    for (const testing::NamedBmp& bmp : testing::HostileBmps())
        seeds.push_back({"fuzz_bmp_pixels", bmp.name, testing::WriteBmpFile(bmp.fields)});
    seeds.push_back({"fuzz_vaf_archive", "hostile-bmps.vaf", testing::HostileBmpArchive()});
    return seeds;
}

// The round-trip targets' inputs: switches, then contents (the targets'
// comments give the layouts); text and runs, in every form the switches name.
std::vector<Seed> RoundTripSeeds() {
    std::vector<Seed> seeds;
    Bytes text = Text(std::string(40, ' ') + "the writer's bytes come back as they went in; ");
    while (text.size() < 3000)
        text.insert(text.end(), text.begin(),
                    text.begin() + long(std::min<size_t>(text.size(), 3000 - text.size())));
    const uint8_t lzwSwitches[][5] = {
        {4, 0, 0, 0, 0}, {5, 0, 0, 0, 0}, {8 | 4, 0xFF, 0xFF, 0, 0}, {2 | 16, 40, 0, 100, 0}};
    for (const auto& switches : lzwSwitches) {
        Bytes input(switches, switches + 5);
        input.insert(input.end(), text.begin(), text.end());
        input.insert(input.end(), 700, 'r');
        seeds.push_back({"fuzz_lzw_round_trip", "lzw-" + std::to_string(switches[0]), input});
    }
    for (uint8_t bits = 0; bits < 4; ++bits) {
        Bytes input = {7, bits};
        for (uint32_t i = 0; i < 7u * (bits + 2) * 5; ++i)
            input.push_back(uint8_t(i * 37 + (i % 3 == 0)));
        seeds.push_back({"fuzz_diff_round_trip", "diff-" + std::to_string(bits), input});
    }
    for (uint8_t kind : {uint8_t(1), uint8_t(8 | 1), uint8_t(16 | 4)}) {
        Bytes input = {2 * 8 + 3, kind, 5};
        for (uint32_t i = 0; i < 3u * 3 * 192; ++i)
            input.push_back(i % 500 < 200 ? 0 : uint8_t(i / 7));
        seeds.push_back({"fuzz_smssm_round_trip", "smssm-" + std::to_string(kind), input});
    }
    for (uint8_t row = 0; row < 4; ++row) {
        Bytes input = {row};
        for (uint8_t switches : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(4)}) {
            input.push_back(switches);
            if (switches & 4) {
                const char name[] = "NAMED.TXT";
                input.push_back(uint8_t(sizeof name - 1));
                input.insert(input.end(), name, name + sizeof name - 1);
            }
            input.push_back(9);
            input.push_back(switches == 2 ? 0 : 1);
            input.insert(input.end(), text.begin(), text.begin() + 1200);
        }
        seeds.push_back({"fuzz_archive_round_trip", "row-" + std::to_string(row), input});
    }
    return seeds;
}

} // namespace

std::vector<Seed> Seeds() {
    std::vector<Seed> seeds;
    for (const auto& archive : quorlend::hardening::RepresentativeArchives())
        seeds.push_back({ArchiveTargetOf(archive.kind), archive.fileName, archive.bytes});
    for (const auto& sample : quorlend::testing::SampleArchives()) {
        const ArchiveKindInfo* kind =
            KindOfExtension(fs::path(sample.fileName).extension().string());
        if (kind)
            seeds.push_back(
                {ArchiveTargetOf(kind->name), "sample-" + sample.fileName, sample.bytes});
    }
    const std::vector<Bytes> pictures = Pictures();
    for (size_t i = 0; i < pictures.size(); ++i) {
        Bytes blocks(pictures[i].begin(), pictures[i].begin() + 8);
        blocks.push_back(0); // no shortfall: the whole grid
        blocks.insert(blocks.end(), pictures[i].begin() + 8, pictures[i].end());
        seeds.push_back({"fuzz_smssm_blocks", "picture-" + std::to_string(i), blocks});
    }
    seeds.push_back({"fuzz_smssm_composition", "full", Chain({pictures[0]}, {-1}, 0)});
    seeds.push_back({"fuzz_smssm_composition", "difference-on-full",
                     Chain({pictures[0], pictures[2]}, {-1, 0}, 1)});
    seeds.push_back({"fuzz_smssm_composition", "chain-of-three",
                     Chain({pictures[0], pictures[2], pictures[2]}, {-1, 0, 1}, 2)});
    seeds.push_back(
        {"fuzz_smssm_composition", "loop", Chain({pictures[2], pictures[2]}, {1, 0}, 0)});
    for (Seed& seed : DiffSeeds())
        seeds.push_back(std::move(seed));
    for (Seed& seed : LzwSeeds())
        seeds.push_back(std::move(seed));
    for (Seed& seed : BmpSeeds())
        seeds.push_back(std::move(seed));
    for (Seed& seed : RoundTripSeeds())
        seeds.push_back(std::move(seed));
    return seeds;
}

std::string ArchiveTargetOf(const std::string& name) {
    return "fuzz_" + Lower(name) + "_archive";
}

std::string KindExtension(const std::string& name) {
    for (const ArchiveKindInfo& kind : ArchiveKinds) {
        if (Lower(kind.name) != Lower(name))
            continue;
        const std::string mask = kind.filterMask;
        const size_t end = mask.find(';');
        if (mask.compare(0, 2, "*.") == 0)
            return mask.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        break;
    }
    std::fprintf(stderr, "no kind named %s with a mask of extensions\n", name.c_str());
    std::abort();
}

} // namespace quorlend::fuzz
