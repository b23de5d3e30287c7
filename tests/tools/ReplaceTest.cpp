// "quorlend replace" in every kind, on archives the library's writers make:
// the replaced member delivers the new file (or its pixels), every other
// member keeps its stored bytes exactly; a picture drawn on a replaced one
// keeps its pixels; and the refusals name the member and write nothing.
#include "formats/Archive.h"
#include "formats/ArchiveKinds.h"
#include "tests/support/BmpWriter.h"
#include "tests/support/SampleData.h"
#include "tests/tools/ToolRun.h"
#include "tools/kit/ArchiveReplacement.h"
#include "tools/kit/PngFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace quorlend;
using namespace quorlend::testing;

// Fills the rows from the top, four bytes a pixel with the last fixed at 255. The first byte
// follows the column, the second the row, and the third depends on the seed alone, so pixels
// exchanged along either axis and pictures of different seeds can be told apart. The casts wrap:
// with seed 1, column 29 gives 29 * 9 + 1 = 262, stored as 6.
tool::Pixels Gradient(uint32_t width, uint32_t height, uint8_t seed) {
    tool::Pixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.channels = 4;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            pixels.data.insert(pixels.data.end(),
                               {uint8_t(x * 9 + seed), uint8_t(y * 13), uint8_t(seed * 3), 255});
    return pixels;
}

// Walks the expected picture's size and stops at the first differing pixel, since one wrong
// picture would otherwise print hundreds of failures. The ASSERT leaves this function alone; the
// calling test goes on.
void ExpectPixels(const std::string& bmp, const tool::Pixels& pixels) {
    for (uint32_t y = 0; y < pixels.height; ++y)
        for (uint32_t x = 0; x < pixels.width; ++x) {
            // Four bytes a pixel are assumed here, as Gradient makes them. The comparison takes
            // the first three and leaves the fourth out.
            const uint8_t* want = &pixels.data[(y * pixels.width + x) * 4];
            ASSERT_EQ(BmpPixelAt(bmp, x, y), std::string(want, want + 3)) << x << "," << y;
        }
}

// One member of a case's archive: bytes, or a picture (difference to base
// when base is given).
struct CaseMember {
    const char* name;
    MemberStorage storage;
    Bytes bytes;
    tool::Pixels picture;
    // An index into the same case's members, counted from 0. Entries that leave it out stand by
    // themselves.
    uint32_t base = NoBaseMember;
};

// An empty newBytes is what marks a picture case: the test then encodes newImage as a PNG. A case
// that replaces a member with a file must therefore give at least one byte.
struct ReplaceCase {
    const char* label;
    const char* kind;
    const char* fileName;
    std::vector<CaseMember> members;
    uint32_t replaced;     // the member replaced
    Bytes newBytes;        // its new file, when not a picture
    tool::Pixels newImage; // else its new picture
};

// The order matters, because the other tests pick cases by index: 0 is BIN, 1 is VCT, 2 is VAF, 3
// is the plain pictures and 4 is the chain. Add new cases at the end.
std::vector<ReplaceCase> Cases() {
    const Bytes a = RepeatedText("first script line\n", 3000), b = RepeatedText("second\n", 900),
                c = RepeatedText("RIFF sound", 40);
    const Bytes edited = RepeatedText("the edited text, longer than before\n", 5000);
    std::vector<ReplaceCase> cases;
    // Both kinds get the same three named members, and the middle one is replaced, so there is a
    // kept member on each side of the change.
    for (const char* kind : {"BIN", "VCT"})
        cases.push_back({"Packed",
                         kind,
                         kind[0] == 'B' ? "r.bin" : "r.vct",
                         {{"A.TXT", MemberStorage::Packed, a, {}},
                          {"B.TXT", MemberStorage::Packed, b, {}},
                          {"C.WAV", MemberStorage::Packed, c, {}}},
                         1,
                         edited,
                         {}});
    // Kept members longer than one piece of a buffered copy (1 MiB), so that
    // the copy goes on where each piece ended.
    Bytes large(size_t(5) << 19);
    // The size is 5 * 524288 = 2621440 bytes, which a copy in 1 MiB pieces takes as two full
    // pieces and a half one.
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = uint8_t(i * 131 + (i >> 9));
    // Member 0 grows here, so every kept member, the large one included, has to move to a later
    // position with its bytes unchanged.
    cases.push_back({"Stored",
                     "VAF",
                     "r.vaf",
                     {{"", MemberStorage::Stored, c, {}},
                      {"", MemberStorage::Stored, b, {}},
                      {"", MemberStorage::Stored, large, {}},
                      {"", MemberStorage::Stored, a, {}}},
                     0,
                     edited,
                     {}});
    // p0 and p2 share one size because the chain below draws p2 on p0. The chain's other
    // difference picture and the replacement of its base are 30 by 20 as well.
    const tool::Pixels p0 = Gradient(30, 20, 1), p1 = Gradient(17, 9, 2), p2 = Gradient(30, 20, 3);
    // Nothing is drawn on member 1, so its replacement is free to change size, here from 17 by 9
    // to 41 by 12.
    cases.push_back({"Pictures",
                     "SMSSM",
                     "r.dat",
                     {{"", MemberStorage::SmssmFull, {}, p0},
                      {"", MemberStorage::SmssmFull, {}, p1},
                      {"", MemberStorage::SmssmFull, {}, p2}},
                     1,
                     {},
                     Gradient(41, 12, 9)});
    // A chain: 1 drawn on 0, 2 drawn on 1; 0 is replaced.
    cases.push_back({"ChainBase",
                     "SMSSM",
                     "chain.dat",
                     {{"", MemberStorage::SmssmFull, {}, p0},
                      {"", MemberStorage::SmssmDifference, {}, p2, 0},
                      {"", MemberStorage::SmssmDifference, {}, Gradient(30, 20, 5), 1},
                      {"", MemberStorage::SmssmFull, {}, p1}},
                     0,
                     {},
                     Gradient(30, 20, 7)});
    return cases;
}

// Builds the archive in memory with the library's own writer for the case's kind. The member
// records point into the buffers of c, which must stay alive and unchanged until the write
// returns.
Bytes WriteCase(const ReplaceCase& c) {
    std::vector<ArchiveMember> members(c.members.size());
    for (size_t k = 0; k < members.size(); ++k) {
        // A reference, not a copy: the data pointers taken below would dangle if m were a local
        // copy that ends with each turn of the loop.
        const CaseMember& m = c.members[k];
        members[k].name = m.name;
        members[k].storage = m.storage;
        members[k].bytes = m.bytes.data();
        members[k].size = uint32_t(m.bytes.size());
        members[k].picture =
            PictureSource{m.picture.width, m.picture.height, m.picture.data.data()};
        members[k].base = m.base;
    }
    // The writer is looked up by the kind's name, so a label in Cases that matches no entry ends
    // in the failure below and an empty result.
    for (const ArchiveKindInfo& kind : ArchiveKinds)
        if (std::string(kind.name) == c.kind) {
            ArchiveLayout written;
            WriteProblem problem;
            // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function
            // that returns a value.
            EXPECT_EQ(kind.write(members.data(), uint32_t(members.size()), written, problem),
                      ResultOk);
            // The bytes are copied out because the layout ends with this block.
            return Bytes(written.data(), written.data() + written.size());
        }
    ADD_FAILURE() << "no kind " << c.kind;
    return {};
}

// Each member's stored bytes, by its listing.
std::vector<Bytes> StoredMembers(const std::string& path) {
    // Cuts the raw file at the positions the listing gives, without unpacking anything. This shows
    // whether a kept member was copied as it stood, which its delivered bytes alone would not
    // tell.
    Archive archive;
    EXPECT_EQ(archive.Open(path.c_str()), ResultOk);
    const std::string file = FileText(path);
    std::vector<Bytes> stored;
    for (uint32_t k = 0; k < archive.entryCount(); ++k) {
        const FileInfo& info = archive.entries()[k].info;
        stored.emplace_back(file.begin() + info.position,
                            file.begin() + info.position + info.compsize);
    }
    return stored;
}

// What the kit reports, kept for the test to read.
class HeldReports final : public tool::Reporter {
public:
    // Ends each problem with a line break, so several of them stay readable in the assertion
    // message that prints them.
    void Problem(const std::string& text) override { text_ += text + "\n"; }
    void FileWritten(const std::string&) override {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class ReplaceTest : public ToolTest {
protected:
    // Takes a name relative to the run folder and counts a folder as existing too, so an output of
    // either sort is noticed.
    bool Exists(const std::string& name) const {
        struct stat st;
        return ::stat(InRun(name).c_str(), &st) == 0;
    }
};

// The tool as a user runs it (on Linux the kept members go through the
// system's copy between files), and the kit in this process with the kept
// members through its bounded buffer, the copy of systems that offer none.
enum class ReplaceWay { Tool, BufferedCopy };

TEST_F(ReplaceTest, TheNamedMemberChangesAndTheOthersKeepTheirStoredBytes) {
    // Each way gets freshly made cases and archives, since the replacement rewrites the archive in
    // place and a second pass must not start from the first one's result.
    for (const ReplaceWay way : {ReplaceWay::Tool, ReplaceWay::BufferedCopy})
        for (const ReplaceCase& c : Cases()) {
            SCOPED_TRACE(c.label + std::string(" ") + c.kind +
                         (way == ReplaceWay::Tool ? " by the tool" : " through the buffer"));
            const std::string path = InRun(c.fileName);
            TempDir::WriteTo(path, WriteCase(c));
            // Both views are taken before the replacement: what a user gets from each member, and
            // the bytes that lie in the file.
            const std::vector<DeliveredMember> before = Delivered(path);
            const std::vector<Bytes> storedBefore = StoredMembers(path);
            ASSERT_EQ(before.size(), c.members.size());
            Bytes file = c.newBytes;
            // Picture cases hand over a PNG file, made here from newImage. After this, file holds
            // the new file's content in either sort of case.
            if (file.empty()) {
                ASSERT_EQ(tool::EncodePng(c.newImage, file), tool::PngResult::Ok);
            }
            TempDir::WriteTo(InRun("new.file"), file);

            if (way == ReplaceWay::Tool) {
                // The member is addressed by its listed name, as the VAF and SMSSM cases give
                // their members none. Without -o the archive itself is rewritten.
                ToolRun run = Run({"replace", c.fileName, before[c.replaced].name + "=new.file"});
                ASSERT_EQ(run.status, 0) << run.err;
            } else {
                // This call runs in the test's own process, so its paths are built with InRun
                // instead of being relative to the run folder.
                tool::ReplaceSettings settings;
                settings.notes = false;
                settings.bufferedCopy = true;
                HeldReports reports;
                ASSERT_TRUE(tool::ReplaceArchiveMembers(
                    path, {{before[c.replaced].name, InRun("new.file")}}, settings, reports))
                    << reports.text();
            }
            const std::vector<DeliveredMember> after = Delivered(path);
            const std::vector<Bytes> storedAfter = StoredMembers(path);
            // Checked before the loop, which indexes both lists and the case's members by the same
            // k.
            ASSERT_EQ(after.size(), before.size());
            for (uint32_t k = 0; k < after.size(); ++k) {
                SCOPED_TRACE("member " + std::to_string(k));
                // True for direct dependants alone. In the chain that is member 1; member 2 has
                // base 1, whose pixels do not change, so its stored bytes must stay as they are.
                const bool drawnOnReplaced = c.members[k].base == c.replaced;
                if (k == c.replaced) {
                    if (c.newBytes.empty())
                        ExpectPixels(after[k].bytes, c.newImage);
                    else
                        EXPECT_EQ(after[k].bytes, std::string(file.begin(), file.end()));
                } else {
                    // Delivered bytes must match even for a picture drawn on the replaced one. Its
                    // stored difference may change, as it now has to give the same pixels over a
                    // new base, so the stored check below skips it.
                    EXPECT_EQ(after[k].bytes, before[k].bytes);
                    if (!drawnOnReplaced) {
                        EXPECT_EQ(storedAfter[k], storedBefore[k]);
                    }
                }
                // The first member speaks for the whole case: within a case the names are either
                // all given or all empty.
                if (c.members[0].name[0] != '\0') {
                    EXPECT_EQ(after[k].name, before[k].name);
                }
            }
        }
}

TEST_F(ReplaceTest, RefusalsNameTheMemberAndLeaveTheArchiveAsItWas) {
    // The vector needs a name here, because the two references below point into it.
    const std::vector<ReplaceCase> cases = Cases();
    const ReplaceCase& packed = cases[0]; // BIN
    const ReplaceCase& pictures = cases[3];
    TempDir::WriteTo(InRun(packed.fileName), WriteCase(packed));
    TempDir::WriteTo(InRun(pictures.fileName), WriteCase(pictures));
    TempDir::WriteTo(InRun("text.txt"), RepeatedText("text", 10));
    // This archive's members were written without names, so the name to ask for comes from the
    // listing.
    const std::string pictureName = Delivered(InRun(pictures.fileName))[0].name;
    // Status 1 goes with well-formed requests that cannot be carried out, 2 with faulty command
    // lines. The message is matched as a part of stderr. Members are counted from 1 there: B.TXT
    // has index 1 and is reported as member 2.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* said;
    } refusals[] = {
        {{"replace", packed.fileName, "NOPE.TXT=text.txt", "-o", "out"}, 1, "member NOPE.TXT: no"},
        {{"replace", packed.fileName, "B.TXT=missing", "-o", "out"}, 1, "member 2 (B.TXT): cannot"},
        {{"replace", packed.fileName, "B.TXT=text.txt", "B.TXT=text.txt", "-o", "out"},
         1,
         "member B.TXT: named twice"},
        {{"replace", pictures.fileName, pictureName + "=text.txt", "-o", "out"},
         1,
         "only pictures"},
        {{"replace", packed.fileName, "B.TXT", "-o", "out"}, 2, "is not NAME=FILE"},
        {{"replace", packed.fileName}, 2, "at least one NAME=FILE"},
    };
    // Taken once before all runs, so a change made by any refusal shows in the check right after
    // it. The last command has no -o, which makes the archive itself the output at stake.
    const std::string binBefore = FileText(InRun(packed.fileName));
    const std::string datBefore = FileText(InRun(pictures.fileName));
    for (const Case& c : refusals) {
        SCOPED_TRACE(CommandText(c.args));
        ToolRun run = Run(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_FALSE(Exists("out"));
        EXPECT_EQ(FileText(InRun(packed.fileName)), binBefore);
        EXPECT_EQ(FileText(InRun(pictures.fileName)), datBefore);
    }
}

TEST_F(ReplaceTest, OutputElsewhereLeavesTheArchiveAlone) {
    // A copy, since the vector that Cases returns is gone after this statement.
    const ReplaceCase c = Cases()[1]; // VCT
    TempDir::WriteTo(InRun(c.fileName), WriteCase(c));
    const std::string before = FileText(InRun(c.fileName));
    TempDir::WriteTo(InRun("text.txt"), RepeatedText("new text", 77));
    ToolRun run = Run({"replace", "-q", c.fileName, "A.TXT=text.txt", "-o", "out.vct"});
    ASSERT_EQ(run.status, 0) << run.err;
    // With -q a successful run must leave stderr empty.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(FileText(InRun(c.fileName)), before);
    const std::vector<DeliveredMember> out = Delivered(InRun("out.vct"));
    // Fatal, because the next line reads the first entry, A.TXT, which is the member replaced.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].bytes, FileText(InRun("text.txt")));
}

} // namespace
