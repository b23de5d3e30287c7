// What each kind's probe accepts and refuses, as one table over the kinds:
// the result, the member count (left untouched unless the file is one), the
// same answer without a count, every file closed again, and the host's
// IsSupported agreeing.
#include "formats/Bin.h"
#include "formats/Smssm.h"
#include "formats/Vaf.h"
#include "formats/Vct.h"
#include "platform/FaultHooks.h"
#include "plugin/Exports.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/Host.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/SmssmEncoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace quorlend::testing {
namespace {

// A count that no case in the table expects, so a probe that writes even 0 on failure is noticed.
constexpr uint32_t Untouched = 0xC0FFEE;

// Ties a probe to the name its test files are written under. Cases and parameters hold pointers to
// these rows, which works because the constants below live for the whole run.
struct ProbeKind {
    const char* name;
    Result (*probe)(const char* path, uint32_t* count);
    const char* fileName;
};

constexpr ProbeKind Smssm{"Smssm", ProbeSmssm, "archive.dat"};
constexpr ProbeKind Vaf{"Vaf", ProbeVaf, "archive.vaf"};
constexpr ProbeKind Bin{"Bin", ProbeBin, "a.bin"};
constexpr ProbeKind Vct{"Vct", ProbeVct, "a.vct"};

struct ProbeCase {
    const ProbeKind* kind;
    const char* name;
    Bytes file;
    Result expected;
    uint32_t count; // when expected is ResultOk
};

// GoogleTest finds this by argument lookup and uses it when it prints a parameter; without it a
// failing case would be shown as a dump of the struct's raw bytes.
void PrintTo(const ProbeCase& c, std::ostream* os) {
    *os << c.kind->name << ": " << c.name;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// VAF (offset, size) pairs, padded with 0xEE to padTo bytes.
Bytes VafPairs(std::initializer_list<std::pair<uint32_t, uint32_t>> pairs, size_t padTo) {
    ByteWriter out;
    for (auto [offset, size] : pairs)
        out.Le32(offset).Le32(size);
    // The guard keeps the unsigned subtraction from wrapping when the pairs already fill padTo.
    // Two pairs take 16 bytes, so padTo 24 adds 8 and padTo 16 adds none.
    if (out.size() < padTo)
        out.Fill(padTo - out.size(), 0xEE);
    return out.bytes();
}

// The header takes 12 bytes, 8 of signature and 4 of count. Callers append the directory
// themselves, which lets a case declare more records than it holds; one record of 40 bytes brings
// the file to 52.
ByteWriter SignedBin(uint32_t count) {
    ByteWriter out;
    out.Text("ACPXPK01").Le32(count);
    return out;
}

// One VCT record: name, extension, offset, size.
ByteWriter& VctRecord(ByteWriter& out, uint32_t offset, uint32_t size) {
    // A record is 20 + 4 + 4 + 4 = 32 bytes. The caller's writer is returned, so more can be
    // chained to it.
    return out.Field("A", 20, ' ').Field("BIN", 4, '_').Le32(offset).Le32(size);
}

// A VCT file: its first byte, the count and one record.
Bytes VctFile(uint32_t count, uint32_t offset, uint32_t size) {
    ByteWriter out;
    // First byte 0 puts the count directly behind it, at offset 1. The file is 1 + 4 + 32 = 37
    // bytes whatever count is passed, so a count of 2 declares a directory that runs past the end.
    out.U8(0).Le32(count);
    VctRecord(out, offset, size);
    return out.bytes();
}

// In these cases a file that ends before the header or table is complete gives a read error, while
// complete but contradictory contents give unknown format. Limits are tested from both sides: in a
// BIN file of 52 bytes, 40 + 12 is accepted and 40 + 13 refused. Wrapping sums have their own
// cases, as 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits and would seem to lie inside the file.
std::vector<ProbeCase> ProbeCases() {
    // The kinds differ on an empty member at the very end: BIN accepts offset 52 in 52 bytes, VCT
    // refuses offset 37 in 37. In the accepted VAF cases the last member is the pair whose offset
    // + size equals the file size, so {20, 4}, {0, 20}, {8, 24} in 32 bytes gives 3.
    std::vector<ProbeCase> cases = {
        {&Smssm, "EmptyFile", {}, ResultReadError, 0},
        {&Smssm, "FifteenBytes", SmssmHead({}, "SMSSM PIC", std::string(6, '\0')), ResultReadError,
         0},
        {&Smssm, "HeaderWithoutTable", SmssmHead({}), ResultReadError, 0},
        {&Smssm, "NoPictures", SmssmHead({24, 0xFFFFFFFF}), ResultOk, 0},
        {&Smssm, "BytesNineToFifteenAreFree",
         SmssmHead({24, 0xFFFFFFFF}, "SMSSM PIC", "\xFFxyz\x01\x02q"), ResultOk, 0},
        {&Smssm, "LetterCase", SmssmHead({24, 0xFFFFFFFF}, "SMSSM Pic"), ResultUnknownFormat, 0},
        {&Smssm, "OneLetter", SmssmHead({24, 0xFFFFFFFF}, "SMSSN PIC"), ResultUnknownFormat, 0},
        {&Smssm, "NoSpace", SmssmHead({24, 0xFFFFFFFF}, "SMSSM_PIC"), ResultUnknownFormat, 0},
        {&Smssm, "TwoPictures", SmssmHeadWithPictures(), ResultOk, 2},
        {&Smssm, "TableRunsToTheEnd", SmssmHead({0, 1, 2}), ResultReadError, 0},
        {&Smssm, "SizeWithoutEndMark", SmssmHead({20}), ResultReadError, 0},
        {&Smssm, "SizeThenSomethingElse", SmssmHead({24, 0xFFFFFFFE}), ResultUnknownFormat, 0},
        {&Smssm, "ValueAboveTheSize", SmssmHead({29, 28, 0xFFFFFFFF}), ResultUnknownFormat, 0},
        {&Smssm, "EndMarkBeforeTheSize", SmssmHead({0xFFFFFFFF, 24}), ResultUnknownFormat, 0},

        {&Vaf, "empty file", {}, ResultReadError, 0},
        {&Vaf, "three bytes", {1, 0, 0}, ResultReadError, 0},
        {&Vaf, "size field cut short", Bytes{2, 0, 0, 0, 9, 9}, ResultReadError, 0},
        {&Vaf, "four bytes, first number below 4", Bytes{3, 0, 0, 0}, ResultUnknownFormat, 0},
        {&Vaf, "one pair covering the whole file", VafPairs({{0, 8}}, 8), ResultUnknownFormat, 0},
        {&Vaf, "table reaches the file size", VafPairs({{8, 4}, {12, 4}}, 16), ResultUnknownFormat,
         0},
        {&Vaf, "member ends past the file", VafPairs({{16, 4}, {20, 8}}, 24), ResultUnknownFormat,
         0},
        {&Vaf, "offset at the end of the file", VafPairs({{16, 4}, {24, 0}}, 24),
         ResultUnknownFormat, 0},
        {&Vaf, "offset + size wraps", VafPairs({{16, 4}, {20, 0xFFFFFFF0}}, 24),
         ResultUnknownFormat, 0},
        {&Vaf, "two members", VafPairs({{16, 4}, {20, 4}}, 24), ResultOk, 2},
        {&Vaf, "pairs after the last are ignored",
         VafPairs({{24, 4}, {28, 4}, {0xFFFFFFFF, 7}}, 32), ResultOk, 2},
        {&Vaf, "overlapping members, any order", VafPairs({{20, 4}, {0, 20}, {8, 24}}, 32),
         ResultOk, 3},

        {&Bin, "ShorterThanTheSignature", Text("ACPXPK0"), ResultReadError, 0},
        {&Bin, "NoRoomForTheCount", Text("ACPXPK01\x01"), ResultReadError, 0},
        {&Bin, "LowerCaseSignature", ByteWriter().Text("acpxpk01").Le32(1).Fill(40, 0).bytes(),
         ResultUnknownFormat, 0},
        {&Bin, "CountZero", SignedBin(0).Fill(80, 0).bytes(), ResultUnknownFormat, 0},
        {&Bin, "DirectoryPastTheEnd", SignedBin(2).Field("a", 32).Le32(0).Le32(4).bytes(),
         ResultReadError, 0},
        // 52 bytes in all.
        {&Bin, "MemberPastTheEnd", SignedBin(1).Field("a", 32).Le32(40).Le32(13).bytes(),
         ResultUnknownFormat, 0},
        {&Bin, "MemberEndingAtTheEnd", SignedBin(1).Field("a", 32).Le32(40).Le32(12).bytes(),
         ResultOk, 1},
        {&Bin, "SumWrapsAround", SignedBin(1).Field("a", 32).Le32(0xFFFFFFF0).Le32(0x20).bytes(),
         ResultUnknownFormat, 0},
        {&Bin, "EmptyMemberAtTheEnd", SignedBin(1).Field("a", 32).Le32(52).Le32(0).bytes(),
         ResultOk, 1},
        {&Bin, "WriterOutput",
         WriteBinArchive({{"one", LzwEncode(Text("x"))}, {"two", LzwEncode(Text("yy"))}}), ResultOk,
         2},

        {&Vct, "EmptyFile", {}, ResultReadError, 0},
        // First byte 2: the count is at offsets 7-10.
        {&Vct, "EndsBeforeTheCount", Bytes{2, 1, 1, 1, 1, 1, 1, 1, 0, 0}, ResultReadError, 0},
        {&Vct, "CountZero", ByteWriter().U8(0).Le32(0).Fill(64, 0).bytes(), ResultUnknownFormat, 0},
        {&Vct, "DirectoryPastTheEnd", VctFile(2, 0, 4), ResultReadError, 0},
        // 37 bytes in all: offset equal to the size.
        {&Vct, "OffsetAtTheEnd", VctFile(1, 37, 0), ResultUnknownFormat, 0},
        {&Vct, "SizePastTheEnd", VctFile(1, 30, 8), ResultUnknownFormat, 0},
        {&Vct, "LastFourBytes", VctFile(1, 33, 4), ResultOk, 1},
    };
    ByteWriter twoItems;
    // Two items of 3 bytes follow the first byte, so the count lands at offset 7. A probe that
    // looked for it at offset 1 would read 0xAAAAAAAA and not find one member.
    twoItems.U8(2).Fill(6, 0xAA).Le32(1);
    VctRecord(twoItems, 0, 4);
    cases.push_back({&Vct, "CountAfterTwoItems", twoItems.bytes(), ResultOk, 1});
    return cases;
}

// HostTest is already a fixture, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class Probe : public HostTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(Probe, AnswersAsTheLayoutSays) {
    const ProbeCase& c = GetParam();
    const std::string path = dir_.Write(c.kind->fileName, c.file);
    uint32_t count = Untouched;
    EXPECT_EQ(c.kind->probe(path.c_str(), &count), c.expected);
    // On failure the marker must survive, so a probe may store the count only once the whole file
    // has been accepted.
    EXPECT_EQ(count, c.expected == ResultOk ? c.count : Untouched);
    EXPECT_EQ(c.kind->probe(path.c_str(), nullptr), c.expected);
    // Checked after both probe calls and before IsSupported, so a file left open here belongs to
    // the probe.
    EXPECT_EQ(platform::faults::OpenFiles(), 0);
    // IsSupported gets only the path, not the kind, so a refused file must not be taken for an
    // archive of another kind either.
    EXPECT_EQ(IsSupported(path.c_str(), 0), c.expected == ResultOk ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Probe, ::testing::ValuesIn(ProbeCases()),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) {
                             // GoogleTest wants test names that are unique and made of plain
                             // characters. The kind's prefix lets BIN and VCT both have a
                             // CountZero, but two names within a kind must not differ in
                             // punctuation alone: "offset + size wraps" becomes
                             // Vaf_offset___size_wraps.
                             std::string name = std::string(info.param.kind->name) + "_";
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Needs no host, so it is a plain parameterized test with its own directory, run once for each
// kind.
class MissingFile : public ::testing::TestWithParam<const ProbeKind*> {};

TEST_P(MissingFile, IsAReadError) {
    TempDir dir;
    uint32_t count = Untouched;
    // Here the directory exists and only the file is missing; the last call has a missing
    // directory as well, and no count to write to.
    EXPECT_EQ(GetParam()->probe(dir.PathOf("none").c_str(), &count), ResultReadError);
    EXPECT_EQ(count, Untouched);
    EXPECT_EQ(GetParam()->probe("/nonexistent/quorlend/archive", nullptr), ResultReadError);
}

// The kinds' names are letters only, so they serve as test names unchanged.
INSTANTIATE_TEST_SUITE_P(Kinds, MissingFile, ::testing::Values(&Smssm, &Vaf, &Bin, &Vct),
                         [](const auto& info) { return std::string(info.param->name); });

} // namespace
} // namespace quorlend::testing
