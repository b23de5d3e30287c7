// make_extract_inputs DIR [COUNT]: writes COUNT (default 16) archives of
// 50-100 MB each into DIR for the parallel extraction benchmark
// (scripts/bench-extract.sh), made by the project's own writers: BIN and
// VCT archives of text, DIFF sprites and noise; SMSSM archives of chains of
// pictures; VAF archives of WAV and BMP files. The same bytes on every run.
#include "tests/support/ArchiveWriters.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/DiffEncoder.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/SampleData.h"
#include "tests/support/SmssmEncoder.h"
#include "tests/support/TempFiles.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace {

using namespace quorlend::testing;

// Builds one archive at a time, wholly in memory. From the index k, main derives a target size, a
// seed and one of four kinds; the builder of that kind appends generated members until their bytes
// reach the target, then passes the list to its archive writer. The target is a floor for the
// members' bytes, so the last member usually overshoots it. All content comes from the seed and
// from counters, so the order of random draws is part of the output.
constexpr size_t MB = 1000000;

// A sprite of soft colours, about two thirds of its pixels present in runs.
Bytes SpriteDiff(uint32_t width, uint32_t height, uint32_t seed) {
    std::mt19937 random(seed);
    DiffImage image;
    image.width = width;
    image.height = height;
    image.bitCount = 32;
    image.pixels.resize(size_t(width) * height * 4);
    image.present.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        bool present = false;
        for (uint32_t x = 0; x < width; ++x) {
            // A new run state is drawn at about one pixel in 24 and comes out present two times in
            // three, so a draw may also keep the old state. Each row starts absent.
            if (random() % 24 == 0)
                present = random() % 3 != 0;
            const size_t at = size_t(y) * width + x;
            image.present[at] = present;
            image.pixels[at * 4 + 0] = uint8_t(x + seed);
            image.pixels[at * 4 + 1] = uint8_t(y * 2);
            image.pixels[at * 4 + 2] = uint8_t((x + y) / 2 + random() % 4);
            image.pixels[at * 4 + 3] = 0xFF;
        }
    }
    return EncodeDiff(image);
}

// A 24-bit BMP file of a gradient.
Bytes GradientBmp(uint32_t width, uint32_t height) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded up to 16.
    const uint32_t stride = (3 * width + 3) & ~3u;
    ByteWriter out;
    // The pixels start at 54: 14 bytes of file header and 40 of info header.
    out.Text("BM").Le32(54 + stride * height).Le32(0).Le32(54);
    out.Le32(40).Le32(width).Le32(height).Le16(1).Le16(24).Le32(0).Le32(0);
    out.Le32(0).Le32(0).Le32(0).Le32(0);
    Bytes bytes = out.bytes();
    // One row buffer serves the whole picture; the loop never writes its padding, which stays
    // zero.
    Bytes row(stride, 0);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            row[3 * x] = uint8_t(x * 255 / width);
            row[3 * x + 1] = uint8_t(y * 255 / height);
            row[3 * x + 2] = uint8_t((x + y) * 4);
        }
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

// An 8-bit mono RIFF/WAVE file of a square wave.
Bytes ToneWav(uint32_t samples) {
    ByteWriter out;
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8 gives 36, plus the
    // samples.
    out.Text("RIFF").Le32(36 + samples).Text("WAVE");
    out.Text("fmt ").Le32(16).Le16(1).Le16(1).Le32(8000).Le32(8000).Le16(1).Le16(8);
    out.Text("data").Le32(samples);
    Bytes bytes = out.bytes();
    bytes.resize(bytes.size() + samples);
    // Eight samples low, eight high: a 500 Hz wave at 8000 samples a second, 32 either side of the
    // 8-bit midpoint 0x80.
    for (uint32_t i = 0; i < samples; ++i)
        bytes[bytes.size() - samples + i] = (i / 8) % 2 ? 0xA0 : 0x60;
    return bytes;
}

// Members in turn: text, a DIFF sprite, noise.
Bytes LzwMemberStored(uint32_t k, uint32_t seed) {
    // The sprite must stay at remainder 1, because both callers give the BMP type to members with
    // k % 3 == 1.
    switch (k % 3) {
    case 0:
        return LzwEncode(EnglishLikeText(3 * MB, seed + k));
    case 1:
        return LzwEncode(SpriteDiff(800, 600, seed + k));
    default:
        return LzwEncode(BinaryLikeBytes(1 * MB, seed + k));
    }
}

Bytes BinArchive(size_t target, uint32_t seed) {
    std::vector<BinMember> members;
    size_t total = 0;
    // The total counts packed bytes, so the number of members depends on how well each one packs.
    for (uint32_t k = 0; total < target; ++k) {
        members.push_back({"member" + std::to_string(k) + (k % 3 == 1 ? ".BMP" : ".DAT"),
                           LzwMemberStored(k, seed)});
        total += members.back().stored.size();
    }
    return WriteBinArchive(members);
}

// Draws the same member sequence as BinArchive, but gives name and type as separate fields.
Bytes VctArchive(size_t target, uint32_t seed) {
    std::vector<VctMember> members;
    size_t total = 0;
    for (uint32_t k = 0; total < target; ++k) {
        members.push_back(
            {"M" + std::to_string(k), k % 3 == 1 ? "BMP" : "DAT", LzwMemberStored(k, seed)});
        total += members.back().stored.size();
    }
    return WriteVctArchive(members);
}

// Chains of eight: a full picture, then seven differences, each on the one before.
Bytes SmssmArchive(size_t target, uint32_t seed) {
    std::vector<SmssmArchivePicture> pictures;
    size_t total = 0;
    SmssmPixels previous;
    for (uint32_t k = 0; total < target; ++k) {
        if (k % 8 == 0) {
            previous = MakePhotoLikePixels(80, 60, seed + k);
            pictures.push_back({EncodeSmssmFullPicture(previous), 0});
        } else {
            SmssmPixels changed = MakeChangedPixels(previous, seed + k);
            // The second field names the base picture counting from 1, with 0 for none: the
            // picture at index 9 carries 9, which is index 8.
            pictures.push_back({EncodeSmssmDifferencePicture(previous, changed), uint16_t(k)});
            // Moves on only after the encoding above, which needs both the old and the new pixels.
            previous = std::move(changed);
        }
        total += pictures.back().bytes.size();
    }
    return WriteSmssmArchive(pictures);
}

Bytes VafArchive(size_t target, uint32_t seed) {
    std::vector<Bytes> members;
    size_t total = 0;
    for (uint32_t k = 0; total < target; ++k) {
        // Seeds from main are one more than a multiple of 1000, so for small k the WAV length
        // depends on k alone: 2,000,001 samples at k = 0, 2,000,003 at k = 2.
        if (k % 2 == 0)
            members.push_back(ToneWav(uint32_t(2 * MB + (seed + k) % 1000)));
        else
            members.push_back(GradientBmp(1024, 768));
        total += members.back().size();
    }
    return WriteVafArchive(members);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: make_extract_inputs DIR [COUNT]\n", stderr);
        return 2;
    }
    const int count = argc == 3 ? std::atoi(argv[2]) : 16;
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    // The order must match the cases of the switch below, since both are chosen by k % 4.
    static const char* const kinds[] = {"bin", "vct", "dat", "vaf"};
    for (int k = 0; k < count; ++k) {
        // As 37 and 51 share no factor, sizes repeat only after 51 archives; the first four are
        // 50, 87, 73 and 59 MB.
        const size_t target = (50 + size_t(k) * 37 % 51) * MB; // 50-100 MB
        // Builders add the member index to the seed; steps of 1000 keep those sums apart between
        // archives of under 1000 members.
        const uint32_t seed = uint32_t(k) * 1000 + 1;
        Bytes bytes;
        switch (k % 4) {
        case 0:
            bytes = BinArchive(target, seed);
            break;
        case 1:
            bytes = VctArchive(target, seed);
            break;
        case 2:
            bytes = SmssmArchive(target, seed);
            break;
        default:
            bytes = VafArchive(target, seed);
            break;
        }
        const std::string path =
            std::string(argv[1]) + "/archive" + std::to_string(k) + "." + kinds[k % 4];
        TempDir::WriteTo(path, bytes);
        std::printf("%s %zu bytes\n", path.c_str(), bytes.size());
        std::fflush(stdout);
    }
    return 0;
}
