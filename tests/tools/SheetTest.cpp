// "sheet": every picture of an archive as a labelled thumbnail on one PNG,
// read back here by stb_image and checked cell by cell.
#include "formats/Archive.h"
#include "tests/support/SampleArchives.h"
#include "tests/tools/SheetArchives.h"
#include "tests/tools/ToolRun.h"
#include "tools/kit/BmpPixels.h"
#include "tools/kit/ContactSheet.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <stb/stb_image.h>
#include <unistd.h>

namespace quorlend::testing {
namespace {

using tool::SheetLayout;

struct Image {
    uint32_t width = 0, height = 0;
    Bytes rgb;
    Rgb at(uint32_t x, uint32_t y) const {
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// The PNG file at path as RGB, or an empty image.
Image ReadPng(const std::string& path) {
    Bytes bytes = ReadWholeFile(path);
    Image image;
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 3),
        stbi_image_free);
    if (!pixels)
        return image;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.rgb.assign(pixels.get(), pixels.get() + size_t(width) * height * 3);
    return image;
}

Rgb Colour(uint32_t rgb) {
    return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
}
bool Near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}
std::string Shown(Rgb c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

struct Rect {
    uint32_t left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
};

// Where the picture's thumbnail must stand in its cell's box: centred.
Rect ThumbnailRect(const SheetLayout& layout, uint32_t cell, uint32_t width, uint32_t height) {
    uint32_t w = 0, h = 0;
    tool::ThumbnailSize(width, height, w, h);
    Rect r;
    r.left = layout.BoxLeft(cell) + (SheetLayout::ThumbnailSide - w) / 2;
    r.top = layout.BoxTop(cell) + (SheetLayout::ThumbnailSide - h) / 2;
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

// The bounds of the box's pixels that are not the thumbnail ground, and
// how many there are.
Rect Drawn(const Image& sheet, const SheetLayout& layout, uint32_t cell, uint32_t& count) {
    const Rgb ground = Colour(tool::ThumbnailBackground);
    Rect r{UINT32_MAX, UINT32_MAX, 0, 0};
    count = 0;
    for (uint32_t y = layout.BoxTop(cell); y < layout.BoxTop(cell) + SheetLayout::ThumbnailSide;
         ++y)
        for (uint32_t x = layout.BoxLeft(cell);
             x < layout.BoxLeft(cell) + SheetLayout::ThumbnailSide; ++x) {
            if (Near(sheet.at(x, y), ground, 0))
                continue;
            ++count;
            r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
                 std::max(r.bottom, y + 1)};
        }
    return r;
}

// Dark pixels of the text under the cell's box.
uint32_t LabelInk(const Image& sheet, const SheetLayout& layout, uint32_t cell) {
    uint32_t ink = 0;
    const uint32_t top = layout.BoxTop(cell) + SheetLayout::ThumbnailSide;
    for (uint32_t y = top; y < top + SheetLayout::LabelHeight; ++y)
        for (uint32_t x = layout.BoxLeft(cell);
             x < layout.BoxLeft(cell) + SheetLayout::ThumbnailSide; ++x)
            ink += Near(sheet.at(x, y), {0, 0, 0}, 0x80) ? 1 : 0;
    return ink;
}

// The archive's pictures as the library classifies and delivers them, DIFF
// sprites laid on the thumbnails' ground.
struct ExpectedPicture {
    MemberType type;
    tool::Pixels pixels;
};
std::vector<ExpectedPicture> PicturesOf(const std::string& path) {
    std::vector<ExpectedPicture> pictures;
    quorlend::Archive archive;
    EXPECT_EQ(archive.Open(path.c_str()), ResultOk);
    for (uint32_t i = 0; i < archive.entryCount(); ++i) {
        ExpectedPicture picture;
        EXPECT_EQ(archive.Classify(i, picture.type), ResultOk);
        if (!IsConvertedPicture(picture.type) && picture.type != MemberType::Bmp)
            continue;
        MovableBlock block;
        EXPECT_EQ(archive.Extract(i, DecodingContext{tool::ThumbnailBackground}, block), ResultOk);
        const uint8_t* bytes = block.Lock();
        std::string why;
        EXPECT_TRUE(bytes && tool::ReadBmpPixels(bytes, block.size(), picture.pixels, why) ==
                                 tool::BmpRead::Ok)
            << why;
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

Rgb MeanColour(const Image& sheet, const Rect& r) {
    uint64_t sum[3] = {};
    for (uint32_t y = r.top; y < r.bottom; ++y)
        for (uint32_t x = r.left; x < r.right; ++x) {
            Rgb c = sheet.at(x, y);
            sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
        }
    const uint64_t n = uint64_t(r.right - r.left) * (r.bottom - r.top);
    return {uint8_t(sum[0] / n), uint8_t(sum[1] / n), uint8_t(sum[2] / n)};
}
Rgb MeanColour(const tool::Pixels& p) {
    uint64_t sum[3] = {};
    for (size_t i = 0; i < p.data.size(); i += p.channels)
        sum[0] += p.data[i], sum[1] += p.data[i + 1], sum[2] += p.data[i + 2];
    const uint64_t n = uint64_t(p.width) * p.height;
    return {uint8_t(sum[0] / n), uint8_t(sum[1] / n), uint8_t(sum[2] / n)};
}

// Every cell of the sheet holds its picture, in archive order: centred at
// the thumbnail size (aspect ratio kept, big pictures scaled down, small
// ones as they are), the picture's colours, the right way up, labelled.
void ExpectSheetShows(const Image& sheet, const std::vector<ExpectedPicture>& pictures) {
    const SheetLayout layout = tool::LayOutSheet(uint32_t(pictures.size()));
    ASSERT_EQ(sheet.width, layout.width);
    ASSERT_EQ(sheet.height, layout.height);
    for (uint32_t cell = 0; cell < pictures.size(); ++cell) {
        SCOPED_TRACE("cell " + std::to_string(cell));
        const tool::Pixels& p = pictures[cell].pixels;
        uint32_t drawn = 0;
        const Rect ink = Drawn(sheet, layout, cell, drawn);
        EXPECT_GT(drawn, 0u) << "a blank box";
        EXPECT_GT(LabelInk(sheet, layout, cell), 20u) << "no label";
        if (pictures[cell].type == MemberType::DiffSprite) {
            // Laid on the neutral ground, not on the module's green.
            for (uint32_t y = ink.top; y < ink.bottom; ++y)
                for (uint32_t x = ink.left; x < ink.right; ++x)
                    ASSERT_FALSE(Near(sheet.at(x, y), {0, 255, 0}, 60)) << x << "," << y;
            continue;
        }
        const Rect want = ThumbnailRect(layout, cell, p.width, p.height);
        EXPECT_LE(std::max(ink.left, want.left) - std::min(ink.left, want.left), 1u);
        EXPECT_LE(std::max(ink.top, want.top) - std::min(ink.top, want.top), 1u);
        EXPECT_LE(std::max(ink.right, want.right) - std::min(ink.right, want.right), 1u);
        EXPECT_LE(std::max(ink.bottom, want.bottom) - std::min(ink.bottom, want.bottom), 1u);
        const Rgb mean = MeanColour(sheet, want), source = MeanColour(p);
        EXPECT_TRUE(Near(mean, source, 6)) << Shown(mean) << " for " << Shown(source);
    }
}

TEST_F(ToolTest, SheetShowsEveryPictureOfTheArchiveInItsCell) {
    struct SheetCase {
        std::string fileName;
        Bytes bytes;
        size_t pictures;
    };
    const SheetCase cases[] = {
        {"sample.dat", MakeSampleSmssmArchive(), 2}, // SMSSM pictures
        {"sample.vaf", MakeSampleVafArchive(), 1},   // a stored BMP among other members
        {"sample.vct", MakeSampleVctArchive(), 1},   // a 24-bit DIFF sprite
        {"sheet.bin", MakeSheetBinArchive(), 5},     // Japanese names, every size
    };
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.fileName);
        const std::string archive = Archive(c.fileName, c.bytes);
        std::vector<ExpectedPicture> pictures = PicturesOf(archive);
        ASSERT_EQ(pictures.size(), c.pictures);
        ToolRun run = Run({"sheet", archive, "-o", "sheet.png"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, ""); // also: every character of the names had a font
        EXPECT_EQ(run.out, "");
        ExpectSheetShows(ReadPng(InRun("sheet.png")), pictures);
    }
}

// The quadrants of the wide, tall and small pictures of sheet.bin stand
// where they stand in the picture, in its colours.
TEST_F(ToolTest, SheetDrawsPicturesTheRightWayUp) {
    const std::string archive = Archive("sheet.bin", MakeSheetBinArchive());
    ToolRun run = Run({"sheet", archive, "-o", "sheet.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Image sheet = ReadPng(InRun("sheet.png"));
    const SheetLayout layout = tool::LayOutSheet(5);
    ASSERT_EQ(sheet.width, layout.width);
    struct Quadrants {
        uint32_t cell, width, height;
    };
    for (const Quadrants& q : {Quadrants{1, 300, 100}, {2, 60, 200}, {3, 24, 24}}) {
        const Rect r = ThumbnailRect(layout, q.cell, q.width, q.height);
        const uint32_t w = r.right - r.left, h = r.bottom - r.top;
        for (uint32_t k = 0; k < 4; ++k) {
            const Rgb seen =
                sheet.at(r.left + w / 4 + (k % 2) * (w / 2), r.top + h / 4 + (k / 2) * (h / 2));
            EXPECT_TRUE(Near(seen, QuadrantColours[k], 8))
                << "cell " << q.cell << " quadrant " << k << ": " << Shown(seen);
        }
    }
}

// Past the cap the sheet shows the first pictures and says so.
TEST_F(ToolTest, SheetOfManyPicturesShowsTheFirstOnes) {
    const uint32_t count = tool::MaxSheetCells + 3;
    std::vector<Bytes> members(count, MakeQuadrantBmp(8, 8));
    const std::string archive = Archive("many.vaf", WriteVafArchive(members));
    ToolRun run = Run({"sheet", archive, "-o", "sheet.png"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "quorlend: the sheet shows the first " +
                           std::to_string(tool::MaxSheetCells) + " of " + std::to_string(count) +
                           " pictures\n");
    const Image sheet = ReadPng(InRun("sheet.png"));
    const SheetLayout layout = tool::LayOutSheet(tool::MaxSheetCells);
    ASSERT_EQ(sheet.width, layout.width);
    ASSERT_EQ(sheet.height, layout.height);
    for (uint32_t cell : {0u, tool::MaxSheetCells - 1}) {
        uint32_t drawn = 0;
        Drawn(sheet, layout, cell, drawn);
        EXPECT_EQ(drawn, 64u) << "cell " << cell; // the 8x8 picture as it is
    }
}

// A picture that cannot be read gets an empty, labelled box; the others
// are drawn, the sheet written, and the run fails.
TEST_F(ToolTest, SheetMarksAPictureItCannotRead) {
    Bytes broken{'B', 'M'};
    broken.resize(40, 0xEE);
    const std::string archive =
        Archive("broken.vaf", WriteVafArchive({MakeQuadrantBmp(40, 30), broken}));
    const std::vector<DeliveredMember> members = Delivered(archive);
    ASSERT_EQ(members.size(), 2u);
    ToolRun run = Run({"sheet", archive, "-o", "sheet.png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quorlend: cannot show '" + members[1].name + "' from '" + archive +
                           "': a BMP header of a size the tool does not know\n");
    const Image sheet = ReadPng(InRun("sheet.png"));
    const SheetLayout layout = tool::LayOutSheet(2);
    ASSERT_EQ(sheet.width, layout.width);
    uint32_t drawn = 0;
    const Rect ink = Drawn(sheet, layout, 0, drawn);
    EXPECT_EQ(drawn, 40u * 30u);
    EXPECT_EQ(ink.right - ink.left, 40u);
    EXPECT_GT(LabelInk(sheet, layout, 1), 20u);
}

// A link of the sheet's name is replaced by the sheet, never written
// through.
TEST_F(ToolTest, SheetReplacesALinkOfItsName) {
    const std::string archive = Archive("sample.dat", MakeSampleSmssmArchive());
    const std::string target = Archive("target.txt", {'k', 'e', 'e', 'p'});
    std::filesystem::create_symlink(target, InRun("sheet.png"));
    ToolRun run = Run({"sheet", archive, "-o", "sheet.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(std::filesystem::is_symlink(InRun("sheet.png")));
    EXPECT_EQ(ReadPng(InRun("sheet.png")).width, tool::LayOutSheet(2).width);
    EXPECT_EQ(FileText(target), "keep");
    EXPECT_EQ(TreeUnder(InRun()).size(), 1u) << "a temporary file left behind";
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

const char SheetUsage[] = "Try 'quorlend --help' for more information.\n";

struct SheetFailure {
    std::vector<std::string> args; // @-paths set up below
    int status;
    std::string err; // @-paths replaced as in args
};

TEST_F(ToolTest, SheetFailuresHaveTheirStatusAndMessageAndWriteNothing) {
    std::filesystem::create_directory(root_.PathOf("folder.bin"));
    const PathMarkers paths({
        {"@bin", Archive("sheet.bin", MakeSheetBinArchive())},
        {"@sounds", Archive("sounds.vaf", WriteVafArchive({MakeToneWav(800), Text("a note\n")}))},
        {"@junk", Archive("junk.txt", Bytes(400, 'j'))},
        {"@missing", root_.PathOf("missing.bin")},
        {"@folder", root_.PathOf("folder.bin")},
    });
    const std::string usage = SheetUsage;
    const SheetFailure cases[] = {
        {{"sheet"}, 2, "quorlend: sheet needs an archive\n" + usage},
        {{"sheet", "@bin"}, 2, "quorlend: sheet needs -o SHEET.png\n" + usage},
        {{"sheet", "@bin", "-o"}, 2, "quorlend: -o needs a file name\n" + usage},
        {{"sheet", "@bin", "-o", ""}, 2, "quorlend: -o needs a file name\n" + usage},
        {{"sheet", "@bin", "-o", "a.png", "-o", "b.png"}, 2, "quorlend: -o given twice\n" + usage},
        {{"sheet", "@bin", "@bin", "-o", "s.png"},
         2,
         "quorlend: sheet takes one archive\n" + usage},
        {{"sheet", "-x", "@bin", "-o", "s.png"},
         2,
         "quorlend: sheet: unknown option '-x'\n" + usage},
        {{"sheet", "@missing", "-o", "s.png"},
         1,
         "quorlend: cannot open '@missing': No such file or directory\n"},
        {{"sheet", "@folder", "-o", "s.png"},
         1,
         "quorlend: cannot open '@folder': Is a directory\n"},
        {{"sheet", "@junk", "-o", "s.png"},
         1,
         "quorlend: '@junk' is not an SMSSM, VAF, BIN or VCT archive\n"},
        {{"sheet", "@sounds", "-o", "s.png"}, 1, "quorlend: '@sounds' holds no pictures\n"},
        {{"sheet", "@bin", "-o", "no/such/s.png"},
         1,
         "quorlend: cannot write 'no/such/s.png': No such file or directory\n"},
    };
    for (const SheetFailure& c : cases) {
        SCOPED_TRACE(CommandText(c.args));
        const Tree before = TreeUnder(root_.path());
        ToolRun run = Run(paths.In(c.args));
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, paths.In(c.err));
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(TreeDifference(TreeUnder(root_.path()), before), "");
    }
}

// Drawn in this process: what the tool's output cannot show by itself.
class SheetDrawing : public ::testing::Test {
protected:
    // The one-cell sheet of the picture, read back.
    Image Draw(const tool::Pixels& picture, const std::string& name) {
        tool::ContactSheet sheet;
        EXPECT_TRUE(sheet.Begin(1, "header"));
        EXPECT_TRUE(sheet.AddPicture(picture, name, "detail"));
        unknownGlyphs_ = sheet.unknownGlyphs();
        std::vector<uint8_t> png;
        EXPECT_TRUE(sheet.EncodePng(png));
        return ReadPng(folder_.Write("sheet.png", png));
    }
    static tool::Pixels Solid(uint32_t width, uint32_t height) {
        tool::Pixels p;
        p.width = width;
        p.height = height;
        p.channels = 3;
        p.data.assign(size_t(width) * height * 3, 90);
        return p;
    }
    TempDir folder_;
    uint32_t unknownGlyphs_ = 0;
};

// Scaling averages: a one-pixel checkerboard halved is an even grey, where
// sampling one pixel of every two would give black or white.
TEST_F(SheetDrawing, ThumbnailsAreFilteredWhenScaledDown) {
    tool::Pixels checker = Solid(320, 320);
    for (uint32_t y = 0; y < 320; ++y)
        for (uint32_t x = 0; x < 320; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                checker.data[(size_t(y) * 320 + x) * 3 + c] = (x + y) % 2 ? 255 : 0;
    const Image sheet = Draw(checker, "checker");
    const Rect r = ThumbnailRect(tool::LayOutSheet(1), 0, 320, 320);
    uint32_t far = 0;
    for (uint32_t y = r.top; y < r.bottom; ++y)
        for (uint32_t x = r.left; x < r.right; ++x)
            far += Near(sheet.at(x, y), {128, 128, 128}, 24) ? 0 : 1;
    EXPECT_EQ(far, 0u);
}

// Labels in Japanese find a font through fontconfig; a character that no
// font has is counted, which the tool reports.
TEST_F(SheetDrawing, LabelsFindAFontForTheirCharacters) {
    struct LabelCase {
        std::string name;
        bool everyGlyph;
    };
    const LabelCase cases[] = {
        {"SPRITE24.BMP", true},
        {"\xE9\xA2\xA8\xE6\x99\xAF\xE3\x81\xA8\xE3\x82\xB9\xE3\x83\x97\xE3\x83\xA9\xE3\x82\xA4"
         "\xE3\x83\x88.BMP",
         true},                          // 風景とスプライト.BMP
        {"\xEF\xBF\xBD.BMP", true},      // U+FFFD, what a byte that is no character becomes
        {"\xF3\xB0\x80\x80.BMP", false}, // U+F0000, private use: in no font
    };
    for (const LabelCase& c : cases) {
        Draw(Solid(16, 16), c.name);
        EXPECT_EQ(unknownGlyphs_ == 0, c.everyGlyph) << c.name << ": " << unknownGlyphs_;
    }
}

} // namespace
} // namespace quorlend::testing
