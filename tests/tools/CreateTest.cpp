// "quorlend create": each kind from files, read back by the module as a host
// sees it; and the refusals, each saying which member and why, with no
// archive left behind.
#include "tests/support/BmpWriter.h"
#include "tests/support/SampleData.h"
#include "tests/tools/ToolRun.h"
#include "tools/kit/PngFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace quorlend;
using namespace quorlend::testing;

// Packs small files with the create command and reads the archive back through Delivered,
// comparing names, bytes or pixels with what went in. The input is made by the helpers: numbered
// text, a partly transparent picture, or literal bytes, written into the run folder so that the
// commands can use relative names. Tests of refusals look at the exit status, a fragment of stderr
// and the absence of the archive; tests of warnings look at stderr, then run again with -q and
// expect it empty. Every test writes its input files before its first run.
std::string TextOf(size_t size) {
    std::string text;
    // Each line carries its own offset, so lines differ and a misplaced block would show. The loop
    // may overshoot and the resize cuts the rest: for size 100 the lines start at 0, 19, 39, 59,
    // 79 and 99, and one character of the last is kept.
    while (text.size() < size)
        text += "line " + std::to_string(text.size()) + " of a script\n";
    text.resize(size);
    return text;
}

// A 13 x 9 RGBA picture whose two right columns are transparent.
tool::Pixels Sprite() {
    tool::Pixels pixels;
    pixels.width = 13;
    pixels.height = 9;
    pixels.channels = 4;
    // Pixels go in row by row, four bytes each, 468 in all. The largest products are 12 * 19 = 228
    // and 8 * 23 = 184, so no value wraps in a byte. The transparent columns keep a colour of
    // their own, which lets the tests tell a dropped alpha from an applied one.
    for (uint32_t y = 0; y < pixels.height; ++y)
        for (uint32_t x = 0; x < pixels.width; ++x)
            pixels.data.insert(pixels.data.end(),
                               {uint8_t(x * 19), uint8_t(y * 23), 77, uint8_t(x < 11 ? 255 : 0)});
    return pixels;
}

class CreateTest : public ToolTest {
protected:
    void Put(const std::string& name, const std::string& bytes) const {
        TempDir::WriteTo(InRun(name), Bytes(bytes.begin(), bytes.end()));
    }
    void PutSprite(const std::string& name) const {
        std::vector<uint8_t> png;
        // A failed ASSERT leaves only this helper, not the test that called it; the picture is
        // then not written.
        ASSERT_EQ(tool::EncodePng(Sprite(), png), tool::PngResult::Ok);
        TempDir::WriteTo(InRun(name), png);
    }
    bool Exists(const std::string& name) const {
        struct stat st;
        return ::stat(InRun(name).c_str(), &st) == 0;
    }
};

TEST_F(CreateTest, PackedMembersDeliverTheirFilesInEveryNamedKind) {
    Put("SCRIPT.TXT", TextOf(20000));
    Put("ONE.DAT", "x");
    Put("\xE5\x8F\xB0\xE6\x9C\xAC.TXT", "lines"); // a Japanese file name
    for (const char* archive : {"out.bin", "out.vct"}) {
        SCOPED_TRACE(archive);
        ToolRun run =
            Run({"create", "-o", archive, "SCRIPT.TXT", "ONE.DAT", "\xE5\x8F\xB0\xE6\x9C\xAC.TXT"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<DeliveredMember> members = Delivered(InRun(archive));
        // The checks below index the vector, so a wrong count has to end the test here.
        ASSERT_EQ(members.size(), 3u);
        EXPECT_EQ(members[0].name, "SCRIPT.TXT");
        EXPECT_EQ(members[0].bytes, TextOf(20000));
        EXPECT_EQ(members[1].name, "ONE.DAT");
        EXPECT_EQ(members[1].bytes, "x");
        EXPECT_EQ(members[2].name, "\x91\xE4\x96\x7B.TXT"); // its code page 932 spelling
        EXPECT_EQ(members[2].bytes, "lines");
    }
}

// Paths into folders, written with the separator of the tool's platform (a
// backslash on Windows): the member is named after the file alone, and the
// archive is written into its folder.
TEST_F(CreateTest, MembersAreNamedAfterTheLastNameOfTheirPath) {
    const std::string separator = ForTool<std::string>("/", "\\");
    ASSERT_EQ(::mkdir(InRun("in").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(InRun("out").c_str(), 0777), 0);
    Put("in/A.TXT", "in a folder");
    ToolRun run =
        Run({"create", "-q", "-o", "out" + separator + "a.bin", "in" + separator + "A.TXT"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<DeliveredMember> members = Delivered(InRun("out/a.bin"));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].name, "A.TXT");
    EXPECT_EQ(members[0].bytes, "in a folder");
}

TEST_F(CreateTest, VafStoresFilesAsTheyAre) {
    Put("a.wav", "RIFF and more");
    Put("b.txt", TextOf(100));
    ToolRun run = Run({"create", "-o", "sound.vaf", "a.wav", "b.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<DeliveredMember> members = Delivered(InRun("sound.vaf"));
    ASSERT_EQ(members.size(), 2u);
    // The name of the file is not what comes back: a.wav is delivered as 00000010.WAV. The second
    // member is therefore checked by its bytes alone.
    EXPECT_EQ(members[0].name, "00000010.WAV");
    EXPECT_EQ(members[0].bytes, "RIFF and more");
    EXPECT_EQ(members[1].bytes, TextOf(100));
}

TEST_F(CreateTest, PicturesKeepTheirPixelsAsSmssmAndAsDiff) {
    PutSprite("FACE.png");
    const tool::Pixels sprite = Sprite();
    struct Case {
        std::vector<std::string> args;
        const char* archive;
        bool diff;
    } cases[] = {
        {{"create", "-o", "pics.dat", "--kind", "smssm", "FACE.png"}, "pics.dat", false},
        {{"create", "-o", "sprites.bin", "--diff", "FACE.png"}, "sprites.bin", true},
        {{"create", "-o", "sprites.vct", "--diff", "FACE.png"}, "sprites.vct", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        ToolRun run = Run(c.args);
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<DeliveredMember> members = Delivered(InRun(c.archive));
        ASSERT_EQ(members.size(), 1u);
        // The name is checked for the two DIFF archives only; the SMSSM case checks pixels alone.
        if (c.diff) {
            EXPECT_EQ(members[0].name, "FACE.BMP");
        }
        // The braces build a string of three characters, zeros included. A string made from a
        // plain literal would end at its first zero byte and match no pixel.
        const std::string green{0, char(255), 0}; // the module's default background
        for (uint32_t y = 0; y < sprite.height; ++y)
            for (uint32_t x = 0; x < sprite.width; ++x) {
                const uint8_t* want = &sprite.data[(y * sprite.width + x) * 4];
                // Only a DIFF member shows the background. The pixel at x = 11, y = 0 is
                // transparent with colour 209, 0, 77: the DIFF cases expect green there, while the
                // SMSSM case expects 209, 0, 77 itself.
                const std::string expected =
                    c.diff && want[3] == 0
                        ? green
                        : std::string{char(want[0]), char(want[1]), char(want[2])};
                ASSERT_EQ(BmpPixelAt(members[0].bytes, x, y), expected) << x << "," << y;
            }
    }
}

// Wrong options end with status 2, while files that cannot be packed end with status 1. Members
// are counted from 1 in the messages, so the second file is member 2. The kind is accepted in
// capitals too: SMSSM gets as far as the complaint about pictures.
TEST_F(CreateTest, RefusalsNameTheMemberAndLeaveNoArchive) {
    Put("A.TXT", "aaaa");
    Put("EMPTY", "");
    Put("SHORT", "ab");
    Put(std::string(40, 'L'), "long");
    Put("\xC3\xA9t\xC3\xA9.txt", "ete"); // "été": no code page 932 spelling
    struct Case {
        std::vector<std::string> args;
        const char* archive;
        int status;
        const char* said;
    } cases[] = {
        {{"create", "-o", "a.dat", "A.TXT"}, "a.dat", 2, "give --kind"},
        {{"create", "-o", "a.bin", "--kind", "zip", "A.TXT"}, "a.bin", 2, "--kind takes"},
        {{"create", "-o", "a.bin"}, "a.bin", 2, "at least one file"},
        {{"create", "-o", "a.bin", "A.TXT", "EMPTY"}, "a.bin", 1, "member 2 (EMPTY): an empty"},
        {{"create", "-o", "a.bin", "A.TXT", "MISSING"},
         "a.bin",
         1,
         "member 2 (MISSING): cannot read"},
        {{"create", "-o", "a.bin", std::string(40, 'L')}, "a.bin", 1, "does not fit"},
        {{"create", "-o", "a.vct", "\xC3\xA9t\xC3\xA9.txt"}, "a.vct", 1, "code page 932"},
        {{"create", "-o", "a.vaf", "A.TXT", "SHORT"}, "a.vaf", 1, "member 2 (SHORT): the last"},
        {{"create", "-o", "a.dat", "--kind", "SMSSM", "A.TXT"}, "a.dat", 1, "only pictures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CommandText(c.args));
        ToolRun run = Run(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        // Most cases share the name a.bin and nothing is deleted between them, so an archive left
        // by one case would fail the later ones as well.
        EXPECT_FALSE(Exists(c.archive));
    }
}

// Three of the names differ only in letter case, so the run folder has to tell case apart to hold
// them as separate files.
TEST_F(CreateTest, LookalikeNamesAreWarnedOfUnlessQuiet) {
    Put("a.txt", "one!");
    Put("A.TXT", "two!");
    Put("b.txt", "own name");
    Put("a.TXT", "three!");
    ToolRun run = Run({"create", "-o", "twins.bin", "a.txt", "A.TXT", "b.txt", "a.TXT"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each lookalike once, beside the first of its kind.
    EXPECT_NE(run.err.find("warning: members 1 (a.txt) and 2 (A.TXT)"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("warning: members 1 (a.txt) and 4 (a.TXT)"), std::string::npos)
        << run.err;
    // A warning names two members, so b.txt is looked for in both places: as the second of a pair
    // and, on the next line, with its number.
    EXPECT_EQ(run.err.find("(b.txt) look"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("and 3 (b.txt)"), std::string::npos) << run.err;
    // The archive from the first run is still there, so this also shows that create accepts an
    // existing output name.
    run = Run({"create", "-q", "-o", "twins.bin", "a.txt", "A.TXT"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
}

// A file packed as it is whose bytes make a DIFF image is read back as the
// BMP file of that picture (70 bytes: two rows of 8 behind the header), and
// create says so; 32 bytes are no DIFF image to the readers, and are read
// back as they are.
TEST_F(CreateTest, FilesReadBackAsPicturesAreWarnedOfUnlessQuiet) {
    const Bytes header = TwoByTwoDiffImage({});
    TempDir::WriteTo(InRun("SPRITE.DAT"), TwoByTwoDiffImage({0, 1}));
    TempDir::WriteTo(InRun("HEADER.DAT"), header);
    for (const char* archive : {"diff.bin", "diff.vct"}) {
        SCOPED_TRACE(archive);
        ToolRun run = Run({"create", "-o", archive, "HEADER.DAT", "SPRITE.DAT"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("warning: member 2 (SPRITE.DAT): its bytes make a DIFF image, so "
                               "it will be read back as the 70-byte BMP file"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("member 1"), std::string::npos) << run.err;
        std::vector<DeliveredMember> members = Delivered(InRun(archive));
        ASSERT_EQ(members.size(), 2u);
        EXPECT_EQ(members[0].bytes, std::string(header.begin(), header.end()));
        // The BMP headers take 54 bytes, and two rows of 8 make 70.
        EXPECT_EQ(members[1].bytes.size(), 70u);
        EXPECT_EQ(members[1].bytes.substr(0, 2), "BM");
        run = Run({"create", "-q", "-o", archive, "HEADER.DAT", "SPRITE.DAT"});
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
    }
}

} // namespace
