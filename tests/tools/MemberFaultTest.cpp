// What "extract" and "sheet" say of a member they cannot write: which member
// of which archive, and what is wrong with it in the archive's terms. An
// empty member is no fault: it becomes an empty file.
#include "formats/Archive.h"
#include "tests/support/Host.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/OverclaimingMembers.h"
#include "tests/support/SampleArchives.h"
#include "tests/support/SmssmEncoder.h"
#include "tests/tools/ToolRun.h"

#include <cstring>
#include <filesystem>

namespace quorlend::testing {
namespace {

Bytes Packed(const std::string& text) {
    return LzwEncode(Bytes(text.begin(), text.end()));
}

Bytes FullPicture(uint8_t fill, SmssmHeaderFields fields = {}) {
    return EncodeSmssmFullPicture(SmssmPixels(2, 1, fill), {}, fields);
}

// A picture whose block stream stops after its flags: the blocks they call
// for are missing.
Bytes CutPicture() {
    Bytes picture = EncodeSmssmFullPicture(MakePhotoLikePixels(2, 1, 7), {});
    picture.resize(8 + 2);
    return picture;
}

Bytes DifferencePicture() {
    return EncodeSmssmDifferencePicture(SmssmPixels(2, 1, 10), SmssmPixels(2, 1, 20));
}

// The SMSSM archive with the first two entries of its offset table swapped:
// the picture listed first then ends before it starts, its stored size wraps
// and reaches past the end of the file.
Bytes OffsetsOutOfOrder() {
    Bytes archive = WriteSmssmArchive({{FullPicture(1)}, {FullPicture(2)}});
    Bytes first(archive.begin() + 16, archive.begin() + 20);
    std::memmove(archive.data() + 16, archive.data() + 20, 4);
    std::memcpy(archive.data() + 20, first.data(), 4);
    return archive;
}

// A member the tool cannot write: what it says, and the code the module's
// GetFile has always given hosts for it.
// A VAF archive whose first member is empty. Its table entry points at the
// file's start, so that it is not named after the offset of the member that
// follows it (it would share that name).
Bytes EmptyVafMember() {
    Bytes archive = WriteVafArchive({{}, {'t', 'e', 'x', 't'}});
    std::memset(archive.data(), 0, 4);
    return archive;
}

struct Fault {
    uint32_t entry;
    std::string why; // "" for an empty member, written as an empty file
    Result code;
};

struct FaultCase {
    const char* what;
    std::string fileName;
    Bytes archive;
    std::vector<Fault> faults; // in entry order
};

std::vector<FaultCase> FaultCases() {
    // 64786 x 22098 at 24 bits: 194360 * 22098 + 54 bytes, which wraps to 38.
    const SmssmHeaderFields wrapping{0, 64786, 22098};
    // 30000 x 30000: a BMP file of 2.7 GB, more than a block may hold.
    const SmssmHeaderFields huge{0, 30000, 30000};
    const Result unknown = ResultUnknownFormat;
    return {
        {"an empty VAF member", "empty.vaf", EmptyVafMember(), {{0, "", ResultNoMemory}}},
        {"an LZW member that declares no bytes",
         "declared.vct",
         WriteVctArchive({{"EMPTY", "TXT", {0, 0, 0, 0}}, {"GOOD", "TXT", Packed("good")}}),
         {{0, "", unknown}}},
        {"an LZW member that stores nothing",
         "stored.vct",
         LayOutVctArchive({{"NONE", "TXT", {}}, {"GOOD", "TXT", Packed("good")}}),
         {{0, "", unknown}}},
        {"an LZW member too short for its header",
         "short.vct",
         LayOutVctArchive({{"GOOD", "TXT", Packed("good")}, {"BAD", "TXT", {7, 0}}}),
         {{1, "damaged LZW stream", unknown}}},
        {"an \"acp\" member cut inside its header",
         "acp.vct",
         LayOutVctArchive({{"BAD", "TXT", {'a', 'c', 'p', 0, 0, 0}}}),
         {{0, "damaged LZW stream", unknown}}},
        {"an LZW member that declares more than its codes can make",
         "claims.vct",
         OverclaimingVctArchive(),
         {{1, "damaged LZW stream: it declares more bytes than its codes can hold", unknown}}},
        {"a picture whose blocks are missing",
         "cut.dat",
         WriteSmssmArchive({{FullPicture(1)}, {CutPicture()}}),
         {{1, "damaged picture data", unknown}}},
        {"a picture shorter than its header",
         "header.dat",
         LayOutSmssmArchive({{FullPicture(1)}, {Bytes(4, 0)}, {FullPicture(2)}}),
         {{1, "damaged picture data", unknown}}},
        {"a picture drawn on a damaged one",
         "base.dat",
         WriteSmssmArchive({{CutPicture()}, {DifferencePicture(), 1}}),
         {{0, "damaged picture data", unknown}, {1, "damaged base picture", unknown}}},
        {"a picture whose base is no picture",
         "missing.dat",
         LayOutSmssmArchive({{FullPicture(1)}, {DifferencePicture(), 9}}),
         {{1, "base picture missing", unknown}}},
        {"a picture drawn on itself",
         "loop.dat",
         LayOutSmssmArchive({{FullPicture(1)}, {DifferencePicture(), 2}}),
         {{1, "chain of base pictures loops", unknown}}},
        {"a picture that reaches past the end",
         "order.dat",
         OffsetsOutOfOrder(),
         {{0, "member lies past the end of the archive", ResultNoMemory}}},
        {"a picture whose BMP size wraps",
         "wrap.dat",
         WriteSmssmArchive({{FullPicture(1)}, {FullPicture(2, wrapping)}}),
         {{1, "member too large to deliver (over 4 GiB)", unknown}}},
        {"a picture too large for a block",
         "huge.dat",
         WriteSmssmArchive({{FullPicture(1)}, {FullPicture(2, huge)}}),
         {{1, "out of memory", ResultNoMemory}}},
    };
}

struct ListedEntry {
    std::string name;
    uint32_t position;
};

std::vector<ListedEntry> EntriesOf(const std::string& path) {
    quorlend::Archive archive;
    EXPECT_EQ(archive.Open(path.c_str()), ResultOk) << path;
    std::vector<ListedEntry> entries;
    for (uint32_t k = 0; k < archive.entryCount(); ++k) {
        const FileInfo& info = archive.entries()[k].info;
        entries.push_back({std::string(info.filename, strnlen(info.filename, sizeof info.filename)),
                           info.position});
    }
    return entries;
}

const Fault* FaultOf(const FaultCase& c, uint32_t entry) {
    for (const Fault& fault : c.faults)
        if (fault.entry == entry)
            return &fault;
    return nullptr;
}

// Every other member is written as the module delivers it (the names here
// need no safe form, and SMSSM pictures are named ".BMP" already); a faulty
// one is reported, an empty one written empty.
TEST_F(ToolTest, ExtractSaysWhatIsWrongWithAMemberAndWritesTheRest) {
    for (const FaultCase& c : FaultCases()) {
        SCOPED_TRACE(c.what);
        const std::string archive = Archive(c.fileName, c.archive);
        const std::vector<ListedEntry> entries = EntriesOf(archive);
        quorlend::Archive opened;
        ASSERT_EQ(opened.Open(archive.c_str()), ResultOk);
        Tree expected{{"out/", ""}};
        std::string out, err;
        bool failed = false;
        for (uint32_t k = 0; k < entries.size(); ++k) {
            const Fault* fault = FaultOf(c, k);
            std::string bytes;
            if (fault && !fault->why.empty()) {
                err += "quorlend: cannot extract '" + entries[k].name + "' from '" + archive +
                       "': " + fault->why + "\n";
                failed = true;
                continue;
            }
            if (!fault) {
                MovableBlock block;
                ASSERT_EQ(opened.Extract(k, DecodingContext{}, block), ResultOk) << k;
                const uint8_t* data = block.Lock();
                bytes.assign(data, data + block.size());
            }
            expected["out/" + entries[k].name] = bytes;
            out += entries[k].name + "\n";
        }
        ToolRun run = Run({"extract", archive, "-o", "out"});
        EXPECT_EQ(run.status, failed ? 1 : 0);
        EXPECT_EQ(run.err, err);
        EXPECT_EQ(run.out, out);
        EXPECT_EQ(TreeDifference(TreeUnder(InRun()), expected), "");
        std::filesystem::remove_all(InRun("out"));
    }
}

// The module's GetFile gives hosts the codes it always gave for them.
TEST_F(ToolTest, TheModuleKeepsItsCodesForFaultyMembers) {
    for (const FaultCase& c : FaultCases()) {
        SCOPED_TRACE(c.what);
        const std::string archive = Archive(c.fileName, c.archive);
        const std::vector<ListedEntry> entries = EntriesOf(archive);
        for (const Fault& fault : c.faults) {
            HostMember member = TheHost().Extract(archive, entries[fault.entry].position);
            EXPECT_EQ(member.result, fault.code) << fault.entry;
        }
    }
}

// The sheet names the picture and its archive, and why it is not drawn.
TEST_F(ToolTest, SheetSaysWhatIsWrongWithAPictureItCannotDraw) {
    QUORLEND_SKIP_SHEET_UNDER_TSAN();
    const std::string archive =
        Archive("cut.dat", WriteSmssmArchive({{FullPicture(1)}, {CutPicture()}}));
    const std::vector<ListedEntry> entries = EntriesOf(archive);
    ToolRun run = Run({"sheet", archive, "-o", "sheet.png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quorlend: cannot show '" + entries[1].name + "' from '" + archive +
                           "': damaged picture data\n");
}

// --png: no line per picture converted. Without -q one summary line; with it
// nothing but failures.
TEST_F(ToolTest, PngExtractionSumsUpAndQuietSaysOnlyFailures) {
    const std::string pictures = Archive("sample.dat", MakeSampleSmssmArchive());
    const std::string broken =
        Archive("cut.dat", WriteSmssmArchive({{FullPicture(1)}, {CutPicture()}}));
    const std::string failure = "quorlend: cannot extract '" + EntriesOf(broken)[1].name +
                                "' from '" + broken + "': damaged picture data\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{pictures}, 0, "quorlend: 2 pictures written as PNG\n"},
        {{pictures, "-q"}, 0, ""},
        {{broken}, 1, failure + "quorlend: 1 picture written as PNG\n"},
        {{broken, "-q"}, 1, failure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size() == 2 ? c.args[0] + " -q" : c.args[0]);
        std::vector<std::string> args{"extract", "--png", "-o", "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolRun run = Run(args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        std::filesystem::remove_all(InRun("out"));
    }
}

// An archive that changes under an open Archive: its last member, cut off by
// a shorter file, lies past the end; a file gone cannot be read. The result
// codes stay the module's.
TEST_F(ToolTest, AMemberOfAnArchiveChangedSinceItsListingSaysHowItChanged) {
    for (const SampleArchive& sample : SampleArchives()) {
        SCOPED_TRACE(sample.fileName);
        const std::string path = Archive(sample.fileName, sample.bytes);
        quorlend::Archive archive;
        ASSERT_EQ(archive.Open(path.c_str()), ResultOk);
        const uint32_t last = archive.entryCount() - 1;
        const FileInfo& info = archive.entries()[last].info;

        std::filesystem::resize_file(path, info.position + info.compsize - 1);
        MovableBlock block;
        MemberProblem problem = MemberProblem::None;
        EXPECT_EQ(archive.Extract(last, DecodingContext{}, block, &problem), ResultReadError);
        EXPECT_EQ(problem, MemberProblem::PastEnd);

        std::filesystem::remove(path);
        problem = MemberProblem::None;
        EXPECT_EQ(archive.Extract(last, DecodingContext{}, block, &problem), ResultReadError);
        EXPECT_EQ(problem, MemberProblem::CannotRead);
        MemberType type;
        problem = MemberProblem::None;
        EXPECT_EQ(archive.Classify(last, type, &problem), ResultReadError);
        EXPECT_EQ(problem, MemberProblem::CannotRead);
    }
}

} // namespace
} // namespace quorlend::testing
