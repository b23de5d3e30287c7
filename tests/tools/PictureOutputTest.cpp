// Picture members as PNG files, read back by other readers than ours: the
// SMSSM pictures, DIFF sprites with their transparent background, the BMP
// forms of VAF members, and the members that stay as they are.
#include "tools/kit/PictureOutput.h"

#include "plugin/Settings.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/DiffEncoder.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/SampleArchives.h"
#include "tests/support/TempFiles.h"
#include "tools/kit/PngFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>

namespace {

using namespace quorlend;
using namespace quorlend::testing;
using quorlend::tool::ConvertToPng;
using quorlend::tool::ExtractAsPng;

// Pixels as a second reader sees a file: its mode ("RGB", "RGBA"), size and
// bytes, top row first.
struct Seen {
    std::string mode;
    uint32_t width = 0, height = 0;
    Bytes bytes;
    // The mode takes part in the comparison, so an RGBA picture never equals an RGB one, even
    // where the colours agree.
    bool operator==(const Seen& o) const {
        return mode == o.mode && width == o.width && height == o.height && bytes == o.bytes;
    }
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints a short
// summary instead of every pixel byte.
void PrintTo(const Seen& seen, std::ostream* os) {
    *os << seen.mode << " " << seen.width << "x" << seen.height << ", " << seen.bytes.size()
        << " bytes";
}

// Runs the command through the shell and collects its stdout. An empty optional means that it
// could not be started or ended with a non-zero status; a successful command that prints nothing
// still gives a value, an empty one, and ReadersPresent relies on that.
std::optional<Bytes> CommandOutput(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    Bytes out;
    uint8_t buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.insert(out.end(), buffer, buffer + n);
    // pclose waits for the command and gives its status, so it must come after the pipe is drained
    // and runs whatever was read. Output of a failed command is dropped, even if some arrived.
    return pclose(pipe) == 0 ? std::optional<Bytes>(out) : std::nullopt;
}

// Pillow: palette and grey pictures as RGB, RGB and RGBA as they are.
const char* const PillowScript =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.open(sys.argv[1]); im.load()\n"
    "if im.mode not in ('RGB', 'RGBA'): im = im.convert('RGB')\n"
    "sys.stdout.buffer.write(b'%s %d %d\\n' % (im.mode.encode(), im.width, im.height))\n"
    "sys.stdout.buffer.write(im.tobytes())\n";

// The script is written into the test's folder on each call. Its output is one text line with
// mode, width and height, then the raw pixels; a picture Pillow cannot open ends the script with
// an error and gives nullopt here.
std::optional<Seen> ReadWithPillow(const TempDir& dir, const std::string& path) {
    const std::string script =
        dir.Write("read.py", Bytes(PillowScript, PillowScript + std::strlen(PillowScript)));
    std::optional<Bytes> out = CommandOutput(std::string(QUORLEND_PIL_PYTHON) + " " + script + " " +
                                             path + " 2>/dev/null");
    if (!out)
        return std::nullopt;
    Seen seen;
    // Only the first newline ends the header line: the pixel bytes after it can hold the value of
    // '\n' as well.
    auto newline = std::find(out->begin(), out->end(), '\n');
    char mode[8] = {};
    // The test for a missing newline comes first, because the string is built up to that position.
    // "%7s" leaves room for the closing zero in mode[8].
    if (newline == out->end() || std::sscanf(std::string(out->begin(), newline).c_str(),
                                             "%7s %u %u", mode, &seen.width, &seen.height) != 3)
        return std::nullopt;
    seen.mode = mode;
    seen.bytes.assign(newline + 1, out->end());
    return seen;
}

// ImageMagick, RGB only, for the 16-bit forms: it widens 5 and 6-bit
// channels by repeating their high bits, as our reader does (Pillow drops
// the fraction: 4/31 is 32 there, 33 here and in ImageMagick).
std::optional<Seen> ReadRgbWithMagick(const std::string& path, uint32_t width, uint32_t height) {
    // "rgb:-" is bare samples without any header, so the size cannot be learned from the output
    // and the caller has to supply it.
    std::optional<Bytes> out = CommandOutput("convert " + path + " -depth 8 rgb:- 2>/dev/null");
    if (!out)
        return std::nullopt;
    return Seen{"RGB", width, height, *out};
}

// Only the exit status of each command counts here, since both send their output away or print
// none.
bool ReadersPresent() {
    return CommandOutput(std::string(QUORLEND_PIL_PYTHON) + " -c 'import PIL' 2>/dev/null") &&
           CommandOutput("convert -version >/dev/null 2>&1");
}

// Use this directly in a test body: GTEST_SKIP returns from the function it stands in, so inside a
// helper it would not stop the test itself.
#define REQUIRE_READERS()                                                                          \
    if (!ReadersPresent())                                                                         \
    GTEST_SKIP() << "Pillow (" QUORLEND_PIL_PYTHON ") or ImageMagick is missing: scripts/setup.sh"

struct Extracted {
    Result result = ResultNoMemory;
    bool converted = false;
    Bytes member; // as the plug-in delivers it
    Bytes png;
};

// Extracts one member through the PNG path and once more the plain way, and expects the same
// member bytes from both. The checks are EXPECT rather than ASSERT because a fatal assertion can
// only be used in a function that returns void.
Extracted Extract(Archive& archive, uint32_t entryIndex, bool transparentDiff,
                  uint32_t background = DefaultBackgroundColor) {
    MemberType type = MemberType::Data;
    EXPECT_EQ(archive.Classify(entryIndex, type), ResultOk);
    MovableBlock member;
    Extracted out;
    out.result = ExtractAsPng(archive, entryIndex, type, DecodingContext{background},
                              transparentDiff, member, out.png, out.converted);
    // The bytes are copied out while the block is locked, so the result no longer depends on the
    // block's life.
    if (out.result == ResultOk && member.size()) {
        const uint8_t* bytes = member.Lock();
        out.member.assign(bytes, bytes + member.size());
        member.UnlockFully();
    }
    // The bytes are the plug-in's, as a plain extraction gives them.
    MovableBlock plain;
    EXPECT_EQ(archive.Extract(entryIndex, DecodingContext{background}, plain), ResultOk);
    if (plain.size()) {
        const uint8_t* bytes = plain.Lock();
        EXPECT_EQ(out.member, Bytes(bytes, bytes + plain.size()));
    }
    return out;
}

class PictureOutput : public ::testing::Test {
protected:
    // Every call opens into the one archive_, so references from earlier calls name the same
    // object and see the file opened last.
    Archive& Open(const std::string& name, const Bytes& bytes) {
        EXPECT_EQ(archive_.Open(dir_.Write(name, bytes).c_str()), ResultOk);
        return archive_;
    }
    // The PNG file and the member's BMP file, each read by the reader.
    void ExpectSamePixels(const Extracted& out, bool sixteenBits = false) {
        // These assertions leave only this helper; the calling test goes on after a failure.
        ASSERT_EQ(out.result, ResultOk);
        ASSERT_TRUE(out.converted);
        const std::string png = dir_.Write("out.png", out.png);
        const std::string bmp = dir_.Write("member.bmp", out.member);
        std::optional<Seen> fromPng = ReadWithPillow(dir_, png);
        std::optional<Seen> fromBmp = ReadWithPillow(dir_, bmp);
        ASSERT_TRUE(fromPng && fromBmp);
        // Pillow has already read the BMP at this point, since ImageMagick's raw output needs the
        // width and height from it. Only the pixels are then replaced, and the mode becomes "RGB".
        if (sixteenBits)
            fromBmp = ReadRgbWithMagick(bmp, fromBmp->width, fromBmp->height);
        ASSERT_TRUE(fromBmp);
        EXPECT_EQ(*fromPng, *fromBmp);
    }
    // Declared before archive_, so the archive is destroyed first, while the folder object still
    // exists.
    TempDir dir_;
    Archive archive_;
};

TEST_F(PictureOutput, SmssmPicturesAreRgb) {
    REQUIRE_READERS();
    Archive& archive = Open("PICTURES.DAT", MakeSampleSmssmArchive());
    ASSERT_EQ(archive.entryCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Extracted out = Extract(archive, i, true);
        ExpectSamePixels(out);
        // Comparing the two files would also pass if both were RGBA, so the mode is checked by
        // itself. Asking for transparent DIFF sprites must not add alpha to these pictures.
        EXPECT_EQ(ReadWithPillow(dir_, dir_.Write("out.png", out.png))->mode, "RGB");
    }
}

TEST_F(PictureOutput, DiffSpritesAreTransparentWhereNoCopyPainted) {
    REQUIRE_READERS();
    // A width of 21 exercises the row padding of the BMP: 84 bytes need none at 32 bits, 63 become
    // 64 at 24 bits, and 42 become 44 at 16 bits.
    const std::vector<DiffImage> sprites = {RandomSprite(21, 9, 32, 1), RandomSprite(21, 9, 24, 2),
                                            RandomSprite(21, 9, 16, 3)};
    std::vector<BinMember> members;
    for (const DiffImage& sprite : sprites)
        members.push_back(
            {"SPRITE" + std::to_string(sprite.bitCount), LzwEncode(EncodeDiff(sprite))});
    Archive& archive = Open("SPRITES.BIN", WriteBinArchive(members));
    // The three colour bytes differ, so a channel swapped between the PNG and the BMP shows up in
    // the background too.
    const uint32_t background = 0x00336699;
    for (uint32_t i = 0; i < sprites.size(); ++i) {
        const DiffImage& sprite = sprites[i];
        SCOPED_TRACE(sprite.bitCount);
        Extracted out = Extract(archive, i, true, background);
        ASSERT_EQ(out.result, ResultOk);
        ASSERT_TRUE(out.converted);
        std::optional<Seen> png = ReadWithPillow(dir_, dir_.Write("out.png", out.png));
        ASSERT_TRUE(png);
        ASSERT_EQ(png->mode, "RGBA");
        // 21 * 9 * 4 = 756 bytes. This has to be fatal, as the loop below indexes the bytes
        // without further checks.
        ASSERT_EQ(png->bytes.size(), size_t(21) * 9 * 4);
        // The alpha is the sprite's own record of its present pixels; the
        // colours are the BMP file's, background included.
        Seen colours{"RGB", png->width, png->height, {}};
        // Splits RGBA into alpha and colour: pixel 1, for example, has its colours in bytes 4 to 6
        // and its alpha in byte 7.
        for (size_t p = 0; p < size_t(21) * 9; ++p) {
            EXPECT_EQ(png->bytes[p * 4 + 3], sprite.present[p] ? 255 : 0) << p;
            colours.bytes.insert(colours.bytes.end(), png->bytes.begin() + p * 4,
                                 png->bytes.begin() + p * 4 + 3);
        }
        const std::string bmp = dir_.Write("member.bmp", out.member);
        std::optional<Seen> fromBmp =
            sprite.bitCount == 16 ? ReadRgbWithMagick(bmp, 21, 9) : ReadWithPillow(dir_, bmp);
        ASSERT_TRUE(fromBmp);
        EXPECT_EQ(colours, *fromBmp);

        // Without transparency: the BMP file's pixels, background and all.
        ExpectSamePixels(Extract(archive, i, false, background), sprite.bitCount == 16);
    }
}

// The mask has one byte for each pixel, 255 where the sprite has a pixel and 0 elsewhere, in the
// order of sprite.present.
TEST_F(PictureOutput, MaskComesOnlyWithDiffSprites) {
    const DiffImage sprite = RandomSprite(5, 4, 32, 9);
    const std::string text = "just a line of text\n";
    Archive& archive =
        Open("MIXED.BIN", WriteBinArchive({{"SPRITE", LzwEncode(EncodeDiff(sprite))},
                                           {"TEXT", LzwEncode(Bytes(text.begin(), text.end()))}}));
    DiffPaintMask mask;
    MovableBlock block;
    ASSERT_EQ(archive.Extract(0, DecodingContext{DefaultBackgroundColor}, block, mask), ResultOk);
    ASSERT_EQ(mask.width(), 5u);
    ASSERT_EQ(mask.height(), 4u);
    for (size_t p = 0; p < 20; ++p)
        EXPECT_EQ(mask.data()[p], sprite.present[p] ? 255 : 0) << p;
    // The block and mask of the sprite are passed in again on purpose: extracting the text must
    // empty the mask, not leave the 20 bytes from before.
    ASSERT_EQ(archive.Extract(1, DecodingContext{DefaultBackgroundColor}, block, mask), ResultOk);
    EXPECT_TRUE(mask.empty());
}

// BMP files of the usual forms, written field by field.
struct BmpForm {
    const char* name;
    uint16_t bitCount;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    // Four masks mean that the form has alpha, and BmpMembers takes the expected PNG mode from
    // that count.
    std::vector<uint32_t> masks; // after a 40-byte header, or inside a larger one
    // Counted in entries of four bytes each, not in bytes.
    uint32_t paletteSize = 0;
};

void PrintTo(const BmpForm& form, std::ostream* os) {
    *os << form.name;
}

// Builds a whole BMP file with random palette and pixel bytes. The same seed gives the same file
// on every run.
Bytes WriteBmp(const BmpForm& form, uint32_t width, uint32_t height, uint32_t seed) {
    std::mt19937 random(seed);
    // Rows are padded to a multiple of four bytes: 13 pixels of 24 bits are 312 bits, (312 + 31) /
    // 32 * 4 = 40 bytes, of which 39 are used.
    const uint32_t stride = (width * form.bitCount + 31) / 32 * 4;
    const bool masksInHeader = form.headerSize > 40;
    // Masks add to the offset only when they follow a 40-byte header: Rgb565 gives 14 + 40 + 12 =
    // 66, while Rgba32 gives 14 + 108 = 122.
    const uint32_t pixelsAt = 14 + form.headerSize +
                              (masksInHeader ? 0 : uint32_t(form.masks.size()) * 4) +
                              form.paletteSize * 4;
    ByteWriter out;
    out.Text("BM").Le32(pixelsAt + stride * height).Le32(0).Le32(pixelsAt);
    out.Le32(form.headerSize).Le32(width).Le32(height).Le16(1).Le16(form.bitCount);
    out.Le32(form.compression).Le32(0).Le32(2835).Le32(2835).Le32(form.paletteSize).Le32(0);
    for (uint32_t mask : form.masks)
        out.Le32(mask);
    // For the 108-byte header with four masks the fill is 108 - 40 - 16 - 4 = 48 bytes, which ends
    // the header exactly where pixelsAt expects it.
    if (masksInHeader) // V4: the colour space, sRGB, and unused end points and gammas
        out.Le32(0x73524742).Fill(form.headerSize - 40 - 4 * form.masks.size() - 4, 0);
    for (uint32_t i = 0; i < form.paletteSize; ++i)
        out.U8(uint8_t(random())).U8(uint8_t(random())).U8(uint8_t(random())).U8(0);
    for (uint32_t y = 0; y < height; ++y) {
        Bytes row(stride, 0);
        const uint32_t used = (width * form.bitCount + 7) / 8;
        for (uint32_t b = 0; b < used; ++b)
            row[b] = uint8_t(random());
        // Palette4 has 8 entries, so 0x77 clears the top bit of both indices in a byte and keeps
        // them from 0 to 7. One-bit indices always fit two entries, and 8-bit ones fit 256.
        if (form.bitCount == 1 || form.bitCount == 4) // indices inside the palette
            for (uint32_t b = 0; b < used; ++b)
                row[b] &= form.bitCount == 4 ? 0x77 : 0xFF;
        out.Bytes(row);
    }
    return out.bytes();
}

// The names become test names, so they must be unique and hold only letters, digits or
// underscores. The order matters as well: WhatTheReaderCannotReadStaysAsItIs takes Forms[5], the
// 24-bit form.
const BmpForm Forms[] = {
    {"Palette1", 1, 0, 40, {}, 2},
    {"Palette4", 4, 0, 40, {}, 8},
    {"Palette8", 8, 0, 40, {}, 256},
    {"Rgb555", 16, 0, 40, {}, 0},
    {"Rgb565", 16, 3, 40, {0xF800, 0x07E0, 0x001F}, 0},
    {"Rgb24", 24, 0, 40, {}, 0},
    {"Rgb32", 32, 0, 40, {}, 0}, // the fourth byte is unused (and not 0 here)
    {"Rgba32", 32, 3, 108, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, 0},
};

class BmpMembers : public PictureOutput, public ::testing::WithParamInterface<BmpForm> {};

TEST_P(BmpMembers, AreTheBmpPixels) {
    REQUIRE_READERS();
    const BmpForm& form = GetParam();
    // The seed is the bit count, so Rgb555 and Rgb565 get identical pixel bytes and differ only in
    // how the header says to read them.
    const Bytes bmp = WriteBmp(form, 13, 5, form.bitCount);
    Archive& archive = Open("FILES.VAF", WriteVafArchive({bmp}));
    Extracted out = Extract(archive, 0, true);
    EXPECT_EQ(out.member, bmp);
    ExpectSamePixels(out, form.bitCount == 16);
    std::optional<Seen> png = ReadWithPillow(dir_, dir_.Write("out.png", out.png));
    ASSERT_TRUE(png);
    // Rgb32 has random fourth bytes but no masks, so this also checks that they are not taken for
    // alpha.
    EXPECT_EQ(png->mode, form.masks.size() == 4 ? "RGBA" : "RGB");
}

INSTANTIATE_TEST_SUITE_P(Forms, BmpMembers, ::testing::ValuesIn(Forms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureOutput, WhatTheReaderCannotReadStaysAsItIs) {
    const std::string text = "not a picture\n";
    // The whole file is 54 + 5 * 40 = 254 bytes. The byte cut off is row padding, so all the
    // pixels are still there, and the file is to be left unconverted even so.
    Bytes truncated = WriteBmp(Forms[5], 13, 5, 1);
    truncated.resize(truncated.size() - 1);
    const std::vector<Bytes> members = {
        // 8 bits a pixel without a palette, as a DIFF image of 8 bits becomes
        ByteWriter()
            .Text("BM")
            .Le32(62)
            .Le32(0)
            .Le32(54)
            .Le32(40)
            .Le32(4)
            .Le32(2)
            .Le16(1)
            .Le16(8)
            .Fill(24, 0)
            .Fill(8, 1)
            .bytes(),
        truncated, // its last row is a byte short
        ByteWriter().Text("BM").Fill(30, 0xEE).bytes(),
        MakeToneWav(100),
        Bytes(text.begin(), text.end()),
    };
    Archive& archive = Open("ODDS.VAF", WriteVafArchive(members));
    ASSERT_EQ(archive.entryCount(), members.size());
    for (uint32_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(i);
        Extracted out = Extract(archive, i, true);
        // A member that cannot become a picture is no error: the extraction succeeds, with no PNG
        // and the member's bytes unchanged.
        EXPECT_EQ(out.result, ResultOk);
        EXPECT_FALSE(out.converted);
        EXPECT_TRUE(out.png.empty());
        EXPECT_EQ(out.member, members[i]);
    }
    // An 8-bit DIFF sprite's BMP file has no palette either.
    DiffImage sprite = RandomSprite(6, 3, 8, 4);
    Archive& sprites =
        Open("EIGHT.BIN", WriteBinArchive({{"SPRITE8", LzwEncode(EncodeDiff(sprite))}}));
    Extracted out = Extract(sprites, 0, true);
    EXPECT_EQ(out.result, ResultOk);
    EXPECT_FALSE(out.converted);
    // Six pixels pad to 8 bytes a row, for three rows: 54 + 24 = 78 bytes, which leaves no room
    // for a palette.
    EXPECT_EQ(out.member.size(), 54u + 8 * 3);
}

TEST(PngFile, RefusesPixelsThatAreNotThere) {
    // Filled beforehand, so that the check for an empty vector shows that a refusal clears old
    // contents.
    std::vector<uint8_t> png = {1, 2, 3};
    std::string message;
    // The 8 bytes match 2 * 2 * 2, so it is the channel count of 2 that is refused, not the size.
    tool::Pixels two{2, 2, 2, Bytes(8, 0)};
    EXPECT_EQ(tool::EncodePng(two, png, &message), tool::PngResult::BadPixels);
    EXPECT_TRUE(png.empty());
    // Three channels need 2 * 2 * 3 = 12 bytes, one more than given.
    tool::Pixels short_{2, 2, 3, Bytes(11, 0)};
    EXPECT_EQ(tool::EncodePng(short_, png, &message), tool::PngResult::BadPixels);
    // No bytes are the right amount for a width of 0, yet a picture without pixels is refused too.
    tool::Pixels empty{0, 2, 3, {}};
    EXPECT_EQ(tool::EncodePng(empty, png, &message), tool::PngResult::BadPixels);
    tool::Pixels one{1, 1, 4, Bytes{1, 2, 3, 4}};
    ASSERT_EQ(tool::EncodePng(one, png, &message), tool::PngResult::Ok);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8),
              (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
}

} // namespace
