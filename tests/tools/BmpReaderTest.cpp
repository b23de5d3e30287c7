// The tool's BMP reading: what the header checks refuse before a pixel is
// read, and the pixels of the palette forms, whose indexes beyond the colour
// table are black.
#include "tests/support/BmpWriter.h"
#include "tools/kit/BmpLayout.h"
#include "tools/kit/BmpPixels.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>

namespace {

using namespace quorlend::testing;
using quorlend::tool::BmpLayout;
using quorlend::tool::BmpProblem;
using quorlend::tool::BmpRead;
using quorlend::tool::Pixels;
using quorlend::tool::ReadBmpLayout;
using quorlend::tool::ReadBmpPixels;

struct Rgb {
    uint8_t r, g, b;
};
// What an index beyond the file's colour table has to read as.
constexpr Rgb Black{0, 0, 0};

// The colour expected for palette index i.
Rgb Entry(uint32_t i) {
    return {TableRed(i), TableGreen(i), TableBlue(i)};
}

// Flattens the colours to three bytes per pixel in list order, the form in which they are compared
// with Pixels::data.
Bytes RgbBytes(const std::vector<Rgb>& colours) {
    Bytes bytes;
    for (const Rgb& c : colours)
        bytes.insert(bytes.end(), {c.r, c.g, c.b});
    return bytes;
}

// Runs only the header checks; the layout they fill in is dropped.
BmpProblem ProblemOf(const Bytes& file) {
    BmpLayout layout;
    return ReadBmpLayout(file.data(), file.size(), layout);
}

// What each hostile file comes to. The short tables are read (their other
// indexes black, below); everything else is refused before any pixel is.
const std::map<std::string, BmpProblem> HostileOutcomes = {
    {"short-table-8", BmpProblem::None},
    {"short-table-4", BmpProblem::None},
    {"short-table-1", BmpProblem::None},
    {"no-table-8", BmpProblem::PixelsInsideColourTable},
    {"table-cut-8", BmpProblem::PixelsInsideColourTable},
    {"pixels-in-header-8", BmpProblem::PixelsInsideHeaders},
    {"pixels-in-header-24", BmpProblem::PixelsInsideHeaders},
    {"core-table-cut-8", BmpProblem::PixelsInsideColourTable},
    {"huge-24", BmpProblem::PixelsCut},
    {"huge-top-down-24", BmpProblem::PixelsCut},
    {"huge-1", BmpProblem::PixelsCut},
    {"huge-v5-32", BmpProblem::PixelsCut},
    {"huge-core-24", BmpProblem::PixelsCut},
    {"height-int-min", BmpProblem::PixelsCut},
};

TEST(BmpReader, HostileFilesAreRefusedBeforeAnyPixelIsRead) {
    for (const NamedBmp& bmp : HostileBmps()) {
        SCOPED_TRACE(bmp.name);
        const auto outcome = HostileOutcomes.find(bmp.name);
        // Must be an ASSERT: the lines below dereference the iterator, which is not allowed at the
        // map's end. A new hostile file therefore needs its entry in the map.
        ASSERT_NE(outcome, HostileOutcomes.end()) << "no outcome written down";
        const Bytes file = WriteBmpFile(bmp.fields);
        EXPECT_EQ(ProblemOf(file), outcome->second);
        // Files with short tables are readable, and their pixels are compared in PaletteForms.
        if (outcome->second == BmpProblem::None)
            continue;
        // A recognisable 7 x 7 picture of 3 channels, 147 bytes, so that a refusal that still
        // touched the output would show.
        Pixels pixels{7, 7, 3, Bytes(147, 0xAB)};
        std::string why;
        EXPECT_EQ(ReadBmpPixels(file.data(), file.size(), pixels, why), BmpRead::Refused);
        // The pixel reader has to give the text of the very problem the header check found, so the
        // two cannot disagree on the reason.
        EXPECT_EQ(why, quorlend::tool::BmpProblemText(outcome->second));
        EXPECT_EQ(pixels.width, 7u) << "pixels written on a refusal";
        EXPECT_EQ(pixels.data, Bytes(147, 0xAB));
    }
}

// One file and the outcome of its header checks. The cut shortens the finished file, so its header
// still describes the full picture.
struct HeaderCase {
    const char* name;
    BmpFields fields;
    size_t cut; // bytes taken off the file's end
    BmpProblem expected;
};

// GoogleTest finds this by the argument's type and prints the case's name in place of the object's
// raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

BmpFields Rgb24(int32_t width, int32_t height) {
    // Rows are padded to 4 bytes: width 4 takes 12, width 2 takes 8. The height must not be
    // negative, as it would turn into a huge size; cases with odd sides set them afterwards
    // through Changed.
    return BmpPicture(24, width, height, Bytes(size_t((3 * width + 3) / 4 * 4) * height, 0x40));
}

// Two table entries, rows of zero bits.
BmpFields OneBit(int32_t width, int32_t height) {
    // 1-bit rows are whole 32-bit words: 8192 pixels take 256 words, 1024 bytes.
    BmpFields fields =
        BmpPicture(1, width, height, Bytes(size_t((width + 31) / 32 * 4) * height, 0));
    fields.tableEntries = 2;
    return fields;
}

// Works on a copy and alters only what the lambda sets, so the pixel bytes keep the size of the
// original picture while the header says something else.
template <typename Change> BmpFields Changed(BmpFields fields, Change change) {
    change(fields);
    return fields;
}

// The names become test names, so they must be unique and hold only letters, digits and
// underscores. Most cases spoil one thing in a good 4 x 2 picture, so that the expected problem
// has one cause. At the end, 8192 x 4096 is 33,554,432 pixels and passes, while (1 << 24) + 1 by 1
// is about half as many, so only its side can be what is refused.
const HeaderCase HeaderCases[] = {
    {"FourByTwo24", Rgb24(4, 2), 0, BmpProblem::None},
    {"LastRowAByteShort", Rgb24(4, 2), 1, BmpProblem::PixelsCut},
    {"EndsInsideTheHeader", Rgb24(4, 2), 24 + 20, BmpProblem::HeadersCut},
    {"EndsInsideTheMasks",
     Changed(BmpPicture(16, 2, 1, {}), [](BmpFields& f) { f.compression = 3, f.masks = {0xF800}; }),
     0, BmpProblem::HeadersCut},
    {"HeaderOf64Bytes", Changed(Rgb24(4, 2), [](BmpFields& f) { f.headerSize = 64; }), 0,
     BmpProblem::UnknownHeader},
    {"TwoPlanes", Changed(Rgb24(4, 2), [](BmpFields& f) { f.planes = 2; }), 0,
     BmpProblem::NotOnePlane},
    {"WidthZero", Rgb24(0, 2), 0, BmpProblem::NoPicture},
    {"WidthNegative", Changed(Rgb24(4, 2), [](BmpFields& f) { f.width = -4; }), 0,
     BmpProblem::NoPicture},
    {"HeightZero", Changed(Rgb24(4, 2), [](BmpFields& f) { f.height = 0; }), 0,
     BmpProblem::NoPicture},
    {"TwoBits", Changed(Rgb24(4, 2), [](BmpFields& f) { f.bitCount = 2; }), 0,
     BmpProblem::UnknownBitCount},
    {"CoreSixteenBits",
     Changed(Rgb24(4, 2), [](BmpFields& f) { f.headerSize = 12, f.bitCount = 16; }), 0,
     BmpProblem::UnknownBitCount},
    {"Rle8", Changed(Rgb24(4, 2), [](BmpFields& f) { f.bitCount = 8, f.compression = 1; }), 0,
     BmpProblem::RunLengthCoded},
    {"Rle4", Changed(Rgb24(4, 2), [](BmpFields& f) { f.bitCount = 4, f.compression = 2; }), 0,
     BmpProblem::RunLengthCoded},
    {"Jpeg", Changed(Rgb24(4, 2), [](BmpFields& f) { f.compression = 4; }), 0,
     BmpProblem::UnknownCompression},
    {"BitFieldsOn24Bits",
     Changed(Rgb24(4, 2),
             [](BmpFields& f) {
                 // Ordinary 8-bit channel masks, so the refusal comes from pairing bit fields with
                 // 24 bits and not from the masks.
                 f.compression = 3, f.masks = {0xFF0000, 0xFF00, 0xFF};
             }),
     0, BmpProblem::UnknownCompression},
    {"BitFieldsInV3Header",
     Changed(BmpPicture(32, 2, 1, Bytes(8, 1)),
             [](BmpFields& f) { f.headerSize = 56, f.compression = 3; }),
     0, BmpProblem::FieldsInV3Header},
    // 4 colours used of 256: the table is those 4 entries.
    {"FourColoursUsed",
     Changed(BmpPicture(8, 4, 1, {0, 1, 2, 3}),
             [](BmpFields& f) { f.coloursUsed = 4, f.tableEntries = 4; }),
     0, BmpProblem::None},
    {"ColoursUsedBeyondTheFile",
     Changed(BmpPicture(8, 4, 1, {0, 1, 2, 3}),
             [](BmpFields& f) { f.coloursUsed = 0xFFFFFFFF, f.tableEntries = 4; }),
     0, BmpProblem::PixelsInsideColourTable},
    {"PixelsAtBeyondTheFile", Changed(Rgb24(4, 2), [](BmpFields& f) { f.pixelsAt = 0xFFFFFFF0; }),
     0, BmpProblem::PixelsCut},
    // 1-bit rows of 1024 bytes: the largest picture read, then one row more,
    // then one side beyond what the pixel reader takes.
    {"AtThePixelLimit", OneBit(8192, 4096), 0, BmpProblem::None},
    {"BeyondThePixelLimit", OneBit(8192, 4097), 0, BmpProblem::TooManyPixels},
    {"BeyondTheSideLimit", OneBit((1 << 24) + 1, 1), 0, BmpProblem::TooManyPixels},
};

class BmpHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(BmpHeaders, GiveTheirOutcome) {
    Bytes file = WriteBmpFile(GetParam().fields);
    // The sizes are unsigned: a cut longer than the file would wrap round and ask resize for an
    // enormous one.
    ASSERT_LE(GetParam().cut, file.size());
    file.resize(file.size() - GetParam().cut);
    EXPECT_EQ(ProblemOf(file), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BmpHeaders, ::testing::ValuesIn(HeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpReader, RefusesWhatIsNoBmpFile) {
    // Starts with the right two letters but is far too short for a header.
    const Bytes text = {'B', 'M', 'x'};
    BmpLayout layout;
    EXPECT_EQ(ReadBmpLayout(text.data(), text.size(), layout), BmpProblem::NotBmp);
    // Null with size 0 has to be refused without reading a byte.
    EXPECT_EQ(ReadBmpLayout(nullptr, 0, layout), BmpProblem::NotBmp);
    Bytes png = WriteBmpFile(Rgb24(2, 2));
    // Only the first byte differs from a good file, so the signature alone decides.
    png[0] = 0x89;
    EXPECT_EQ(ReadBmpLayout(png.data(), png.size(), layout), BmpProblem::NotBmp);
}

struct PaletteCase {
    const char* name;
    BmpFields fields;
    std::vector<Rgb> expected; // top row first
};

void PrintTo(const PaletteCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<PaletteCase> PaletteCases() {
    // Looked up by name below with at(), which throws if a hostile file is renamed or removed, so
    // no case can quietly become an empty picture.
    std::map<std::string, BmpFields> hostile;
    for (const NamedBmp& bmp : HostileBmps())
        hostile[bmp.name] = bmp.fields;
    const Rgb e0 = Entry(0), e1 = Entry(1), e2 = Entry(2);
    return {
        // Bottom row stored first: 17 128 3 1 is the top row, 0 1 2 255 the
        // bottom; of 2 entries only 0 and 1 have colours.
        {"ShortTable8",
         hostile.at("short-table-8"),
         {Black, Black, Black, e1, e0, e1, Black, Black}},
        // Nibbles 0 1 2 F (bottom) and E 3 1 0 (top), 3 entries.
        {"ShortTable4", hostile.at("short-table-4"), {Black, Black, e1, e0, e0, e1, e2, Black}},
        // Bits 1010 (bottom) and 0101 (top), 1 entry.
        {"ShortTable1", hostile.at("short-table-1"), {e0, Black, e0, Black, Black, e0, Black, e0}},
        // The same bytes top row first.
        {"TopDown8",
         WithTable(BmpPicture(8, 4, -2, {0, 1, 2, 255, 17, 128, 3, 1}), 256, 256),
         {e0, e1, e2, Entry(255), Entry(17), Entry(128), Entry(3), e1}},
        // Three-byte entries after the 12-byte header; 3 pixels a row, 4
        // bytes with the padding.
        {"Core8",
         [] {
             // The second stored row, 250 251 252, is the top one. The fourth byte of each row is
             // padding and must not turn up as a pixel.
             BmpFields f = WithTable(BmpPicture(8, 3, 2, {5, 6, 7, 0, 250, 251, 252, 0}), 0, 256);
             f.headerSize = 12;
             return f;
         }(),
         {Entry(250), Entry(251), Entry(252), Entry(5), Entry(6), Entry(7)}},
        // 9 pixels of 1 bit cross into a second byte: 1000 0000 1 (top, the
        // only row).
        {"NineOneBitPixels",
         WithTable(BmpPicture(1, 9, 1, {0x80, 0x80, 0, 0}), 0, 2),
         {e1, e0, e0, e0, e0, e0, e0, e0, e1}},
    };
}

class PaletteForms : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteForms, AreTheTablesColoursAndBlackBeyondIt) {
    const Bytes file = WriteBmpFile(GetParam().fields);
    Pixels pixels;
    std::string why;
    // Stops here on a refusal, with the reader's reason, as the pixels would mean nothing.
    ASSERT_EQ(ReadBmpPixels(file.data(), file.size(), pixels, why), BmpRead::Ok) << why;
    EXPECT_EQ(pixels.channels, 3u);
    // The case holds no width or height, so only their product is checked; the next line compares
    // the colours and their order.
    EXPECT_EQ(size_t(pixels.width) * pixels.height, GetParam().expected.size());
    EXPECT_EQ(pixels.data, RgbBytes(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, PaletteForms, ::testing::ValuesIn(PaletteCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The reader's own refusals come through with its words.
TEST(BmpReader, SaysWhatTheReaderRefuses) {
    // 16-bit bit fields whose three masks are all 0: the headers are in order, but no channel has
    // any bits.
    BmpFields zeroMasks = BmpPicture(16, 2, 1, Bytes(4, 0x11));
    zeroMasks.compression = 3;
    zeroMasks.masks = {0, 0, 0};
    const Bytes file = WriteBmpFile(zeroMasks);
    // Shows that the header checks let the file through, so the refusal below comes from the later
    // pixel reading.
    ASSERT_EQ(ProblemOf(file), BmpProblem::None);
    Pixels pixels;
    std::string why;
    EXPECT_EQ(ReadBmpPixels(file.data(), file.size(), pixels, why), BmpRead::Refused);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The words after the bracket are left open.
    EXPECT_EQ(why.rfind("the BMP reader refuses it (", 0), 0u) << why;
}

} // namespace
