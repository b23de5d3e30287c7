// The container writers against the library's own reader: every archive
// written is opened and listed by formats/Archive, and every member delivers
// exactly the bytes (or pixels) it was made from. Each rule of a format that
// refuses a list has a case that shows its fault.
#include "common/ByteOrder.h"
#include "formats/Archive.h"
#include "formats/BinWriter.h"
#include "formats/SmssmWriter.h"
#include "formats/VafWriter.h"
#include "formats/VctWriter.h"
#include "payload/LzwEncoder.h"
#include "payload/LzwHeader.h"
#include "tests/support/RoundTripTally.h"
#include "tests/support/SampleData.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace quorlend;
using namespace quorlend::testing;
using Bytes = std::vector<uint8_t>;

// The three colour bytes all differ, so a reader that mixed up the channels of an unpainted pixel
// would fail in ExpectPicture.
constexpr uint32_t Background = 0x00336699; // blue 0x99, green 0x66, red 0x33

// Repeats a 45-character phrase. `sizeof words` is 46 because it counts the ending zero, hence the
// minus 1, which keeps that zero out of the data. Size 0 gives an empty vector.
Bytes Text(uint32_t size) {
    static const char words[] = "the quick brown fox jumps over the lazy dog; ";
    Bytes bytes(size);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(words[i % (sizeof words - 1)]);
    return bytes;
}

// Each value lasts for 700 bytes and the cast wraps after 256 of them: Runs(200000) starts again
// from 0 at byte 179,200.
Bytes Runs(uint32_t size) {
    Bytes bytes(size);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i / 700);
    return bytes;
}

// RGBA rows top to bottom: gradients, with every pixel of rows below
// `transparentFrom` and of one column unpainted (alpha 0).
Bytes Picture(uint32_t width, uint32_t height, uint32_t seed, uint32_t transparentFrom = ~0u) {
    // Widened to size_t before multiplying, so that the product is not cut at 32 bits; the index
    // below does the same.
    Bytes rgba(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(x * 7 + seed);
            p[1] = uint8_t(y * 5 + seed * 3);
            p[2] = uint8_t((x ^ y) + seed);
            // Column width / 2 is unpainted in each row, which splits the painted rows in two: for
            // width 37 it is column 18. A picture one pixel wide has no painted pixel at all.
            // Colours stay set under alpha 0, because the storages other than Diff are compared by
            // colour alone.
            p[3] = (y >= transparentFrom || x == width / 2) ? 0 : 255;
        }
    return rgba;
}

// Owns the bytes that Describe hands out as bare pointers, so a case must outlive the list
// described from it. Width and height stay 0 for members that are not pictures.
struct MemberCase {
    std::string name;
    MemberStorage storage;
    Bytes bytes; // Stored and Packed, or the RGBA pixels of a picture
    uint32_t width = 0;
    uint32_t height = 0;
    // Index, counted from 0 in the same list, of the member that a difference picture is taken
    // against.
    uint32_t base = NoBaseMember;
};

MemberCase Packed(std::string name, Bytes bytes) {
    return {std::move(name), MemberStorage::Packed, std::move(bytes)};
}
MemberCase Stored(Bytes bytes) {
    return {"", MemberStorage::Stored, std::move(bytes)};
}
MemberCase PictureMember(std::string name, MemberStorage storage, uint32_t width, uint32_t height,
                         uint32_t seed, uint32_t base = NoBaseMember) {
    // The bottom third is unpainted, rounded down: height 23 leaves rows 16 to 22 with alpha 0.
    // Heights under 3 lose no row.
    return {std::move(name), storage, Picture(width, height, seed, height - height / 3),
            width,           height,  base};
}

// A picture with every pixel painted, or with alpha 0 in every odd column:
// DIFF images larger than their BMP files (rows of many runs, or none but
// one run and its operations).
MemberCase Opaque(std::string name, uint32_t width, uint32_t height, uint32_t seed) {
    MemberCase c = PictureMember(std::move(name), MemberStorage::Diff, width, height, seed);
    // Alpha is the fourth byte of each pixel, so the walk starts at 3; the colours stay as Picture
    // made them.
    for (size_t p = 3; p < c.bytes.size(); p += 4)
        c.bytes[p] = 255;
    return c;
}
MemberCase Striped(std::string name, uint32_t width, uint32_t height, uint32_t seed) {
    MemberCase c = Opaque(std::move(name), width, height, seed);
    // `p % width` is the column, and its parity decides. Plain `p % 2` would give a checkerboard
    // instead of stripes for odd widths.
    for (size_t p = 0; p < size_t(width) * height; ++p)
        c.bytes[4 * p + 3] = p % width % 2 == 0 ? 255 : 0;
    return c;
}

// The result borrows names, bytes and pixels from `cases`: it is valid only while that vector
// lives unchanged. Both ways of giving content, the bytes with their size and the picture, are
// filled for every member, and `storage` says which one counts.
std::vector<ArchiveMember> Describe(const std::vector<MemberCase>& cases) {
    std::vector<ArchiveMember> members(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const MemberCase& c = cases[i];
        ArchiveMember& m = members[i];
        m.name = c.name.c_str();
        m.storage = c.storage;
        m.bytes = c.bytes.data();
        m.size = uint32_t(c.bytes.size());
        m.picture = PictureSource{c.width, c.height, c.bytes.data()};
        m.base = c.base;
    }
    return members;
}

// The pixel (red, green, blue) a delivered 24- or 32-bit BMP file shows at
// (x, y), y counted from the top.
void BmpPixel(const uint8_t* bmp, uint32_t x, uint32_t y, uint8_t rgb[3]) {
    uint32_t width = LoadLe32(bmp + 18);
    uint32_t height = LoadLe32(bmp + 22);
    uint32_t bytesPerPixel = uint32_t(bmp[28]) / 8;
    // Rows are padded to a multiple of 4 bytes: 37 pixels of 3 bytes take 111, rounded up to 112.
    uint32_t stride = (width * bytesPerPixel + 3) & ~3u;
    // The bottom row comes first in the file, so the top row, y = 0, lies height - 1 strides into
    // the pixel data. That data starts at the offset kept in byte 10 of the file.
    const uint8_t* p =
        bmp + LoadLe32(bmp + 10) + size_t(stride) * (height - 1 - y) + size_t(x) * bytesPerPixel;
    rgb[0] = p[2];
    rgb[1] = p[1];
    rgb[2] = p[0];
}

// What a picture member must show: its pixels, and for a DIFF image the
// background where it is unpainted.
void ExpectPicture(const MemberCase& c, const MovableBlock& block) {
    // The fields read below and in BmpPixel lie within the first 54 bytes, so the size is settled
    // before any of them is touched.
    ASSERT_GE(block.size(), 54u);
    const uint8_t* bmp = block.bytes();
    ASSERT_EQ(bmp[0], 'B');
    ASSERT_EQ(LoadLe32(bmp + 18), c.width);
    ASSERT_EQ(LoadLe32(bmp + 22), c.height);
    // Wrong pixels are counted and reported once, because a check per pixel could print thousands
    // of failures for one shifted row.
    uint32_t wrong = 0;
    for (uint32_t y = 0; y < c.height; ++y)
        for (uint32_t x = 0; x < c.width; ++x) {
            const uint8_t* want = &c.bytes[(size_t(y) * c.width + x) * 4];
            uint8_t expected[3] = {want[0], want[1], want[2]};
            // Only a DIFF member leaves unpainted pixels to the background. The SMSSM storages
            // must return the colour stored under alpha 0 as well.
            if (c.storage == MemberStorage::Diff && want[3] == 0) {
                expected[0] = uint8_t(Background >> 16);
                expected[1] = uint8_t(Background >> 8);
                expected[2] = uint8_t(Background);
            }
            uint8_t got[3];
            BmpPixel(bmp, x, y, got);
            wrong += std::memcmp(got, expected, 3) != 0;
        }
    EXPECT_EQ(wrong, 0u);
}

// One archive to write, with the writer that makes it. `label` becomes part of the test's name.
struct ArchiveCase {
    const char* label;
    const char* fileName;
    ArchiveWriterFn write;
    std::vector<MemberCase> members;
    // When given, it needs one entry per member, since the test indexes it with the member's
    // number.
    std::vector<std::string> listedNames; // empty: the members' own names
};

std::vector<ArchiveCase> RoundTripCases() {
    // The longest name a BIN archive takes: one character more is refused by the BinNameFillsField
    // case.
    const std::string longestBin(31, 'B');
    // The second byte of each character is an ASCII letter (e, X, g), so code that changed case
    // byte by byte would damage the name and fail the comparison with the listing.
    const std::string cp932 = "\x83\x65\x83\x58\x83\x67.TXT"; // three katakana, code page 932
    std::vector<ArchiveCase> cases;
    cases.push_back({"BinMixed",
                     "mixed.bin",
                     WriteBinArchive,
                     {Packed("SCRIPT.TXT", Text(50000)), Packed("NOISE.DAT", RandomBytes(30000, 1)),
                      Packed("RUNS.DAT", Runs(200000)), Packed("ONE", Bytes{0x42}),
                      PictureMember("SPRITE.BMP", MemberStorage::Diff, 37, 23, 5),
                      Packed(longestBin, Text(9)), Packed(cp932, Text(100))},
                     {}});
    // The last member is the shortest stream there is: the file is padded
    // so that its 8 head bytes can be read.
    cases.push_back({"BinOneByteLast",
                     "short.bin",
                     WriteBinArchive,
                     {Packed("A", Text(3000)), Packed("B", Bytes{7})},
                     {}});
    // The names matter most here: no extension, several dots, a dot at the end, an underscore. A
    // base of 20 characters with an extension of 4 still fits, while VctBaseTooLong shows 21
    // refused. Each must be listed exactly as given.
    cases.push_back({"VctMixed",
                     "mixed.vct",
                     WriteVctArchive,
                     {Packed("TITLE.BMP", Runs(70000)), Packed("NOEXT", Text(1000)),
                      Packed("WITH.DOTS.WAVE", RandomBytes(5000, 2)), Packed("TRAIL.", Text(10)),
                      Packed("UNDER_SCORE", Text(20)),
                      PictureMember("FACE.BMP", MemberStorage::Diff, 64, 48, 9),
                      Packed(std::string(20, 'N') + ".EXTN", Text(77)), Packed(cp932, Text(300)),
                      Packed("Z", Bytes{1})},
                     {}});
    // DIFF images larger than their BMP files, which the listing sizes them
    // as: one that paints every pixel goes in as its BMP file, and one that
    // is larger only by its end operation goes without it.
    cases.push_back({"BinPicturesThatFillTheirBmp",
                     "filled.bin",
                     WriteBinArchive,
                     {Opaque("OPAQUE.BMP", 64, 40, 3), Opaque("THIN.BMP", 1, 8, 4),
                      Packed("AFTER.TXT", Text(100))},
                     {}});
    // STRIPES.BMP has unpainted pixels that must still show the background. The same picture is
    // refused in a BIN archive, as BinDiffLargerThanItsBmp shows.
    cases.push_back({"VctPicturesThatFillTheirBmp",
                     "filled.vct",
                     WriteVctArchive,
                     {Opaque("OPAQUE.BMP", 64, 40, 3), Striped("STRIPES.BMP", 4, 30, 5)},
                     {}});
    // A member whose plain head would spell "acp" goes in the other form.
    cases.push_back({"VctSizeThatSpellsAcp",
                     "acp.vct",
                     WriteVctArchive,
                     {Packed("BIG.DAT", Runs(LzwSizeReadAsAcp)), Packed("SMALL.DAT", Text(40))},
                     {}});
    // The expected names are the members' offsets in hexadecimal. The first starts at 0x28 and has
    // 8 bytes, so the next is at 0x30; that one is empty, so the third is at 0x30 too and the
    // empty one gets its .BMP. Three bytes lead to 0x33, and 4000 (0xFA0) more to 0xFD3. The last
    // member has 4 bytes because 3 would be refused.
    cases.push_back({"VafMixed",
                     "mixed.vaf",
                     WriteVafArchive,
                     {Stored(Bytes{'R', 'I', 'F', 'F', 1, 2, 3, 4}), Stored(Bytes{}),
                      Stored(Bytes{'B', 'M', 9}), Stored(RandomBytes(4000, 3)), Stored(Text(4))},
                     {"00000028.WAV", "00000030.BMP", "00000030.BMP", "00000033", "00000FD3"}});
    // Member 2 builds on member 1, itself a difference from member 0, so delivering it takes the
    // whole chain. The smaller pictures behind it go down to a single pixel.
    cases.push_back({"SmssmChain",
                     "chain.dat",
                     WriteSmssmArchive,
                     {PictureMember("", MemberStorage::SmssmFull, 61, 45, 1),
                      PictureMember("", MemberStorage::SmssmDifference, 61, 45, 2, 0),
                      PictureMember("", MemberStorage::SmssmDifference, 61, 45, 3, 1),
                      PictureMember("", MemberStorage::SmssmFull, 8, 8, 4),
                      PictureMember("", MemberStorage::SmssmFull, 1, 1, 5)},
                     {}});
    // A difference picture that changes only a corner of its base.
    MemberCase base = PictureMember("", MemberStorage::SmssmFull, 40, 24, 6);
    MemberCase changed = base;
    changed.storage = MemberStorage::SmssmDifference;
    changed.base = 0;
    // Twelve bytes are the first three pixels of the top row. XOR with a value other than 0
    // changes every byte it touches, so the difference is never empty. Alpha changes too, but is
    // not compared for this storage.
    for (uint32_t i = 0; i < 4 * 3; ++i)
        changed.bytes[i] ^= 0x55;
    cases.push_back({"SmssmCorner", "corner.dat", WriteSmssmArchive, {base, changed}, {}});
    return cases;
}

class WrittenArchive : public ::testing::TestWithParam<ArchiveCase> {
protected:
    // The framework makes a new fixture for each case, so no two cases share a directory.
    TempDir dir_;
};

// Write, save, open, list, extract, compare. Steps that later ones build on use ASSERT and end the
// case; the others use EXPECT, so one run shows as many faults as it can.
TEST_P(WrittenArchive, DeliversEveryMemberAsMade) {
    const ArchiveCase& c = GetParam();
    std::vector<ArchiveMember> members = Describe(c.members);
    ArchiveLayout written;
    WriteProblem problem;
    ASSERT_EQ(c.write(members.data(), uint32_t(members.size()), written, problem), ResultOk)
        << "member " << problem.member << ": " << WriteFaultText(problem.fault);
    const std::string path =
        dir_.Write(c.fileName, Bytes(written.data(), written.data() + written.size()));

    Archive archive;
    ASSERT_EQ(archive.Open(path.c_str()), ResultOk);
    // Must hold before the loop, which uses the reader's entry numbers as indexes into the case's
    // own lists.
    ASSERT_EQ(archive.entryCount(), members.size());
    const DecodingContext context{Background};
    for (uint32_t i = 0; i < archive.entryCount(); ++i) {
        const MemberCase& m = c.members[i];
        SCOPED_TRACE("member " + std::to_string(i));
        const FileInfo& info = archive.entries()[i].info;
        const std::string listed = c.listedNames.empty() ? m.name : c.listedNames[i];
        // SMSSM members are made without names, so what the listing calls them is not checked.
        if (!listed.empty()) {
            EXPECT_STREQ(info.filename, listed.c_str());
        }
        if (m.storage == MemberStorage::Stored && m.bytes.empty())
            continue; // an empty VAF member: no block to deliver
        // A BIN reader decodes a member no further than its listed size.
        LzwHeader head;
        if (c.write == WriteBinArchive &&
            ParseLzwHeader(written.data() + info.position, info.compsize, head)) {
            // Less is allowed: a DIFF image may decode to fewer bytes than the BMP file it is
            // listed as. More would mean its end is cut off.
            EXPECT_LE(head.declaredSize, info.filesize);
        }
        MovableBlock block;
        ASSERT_EQ(archive.Extract(i, context, block), ResultOk);
        EXPECT_EQ(block.size(), info.filesize);
        // Gives access to the bytes that both branches below read.
        ASSERT_NE(block.Lock(), nullptr);
        if (m.storage == MemberStorage::Stored || m.storage == MemberStorage::Packed) {
            // Fatal, because the memcmp that follows reads as many bytes as the source has and
            // would run past a shorter block.
            ASSERT_EQ(block.size(), m.bytes.size());
            EXPECT_EQ(std::memcmp(block.bytes(), m.bytes.data(), m.bytes.size()), 0);
        } else {
            ExpectPicture(m, block);
        }
    }
    // A case enters the tally only when every check passed; EXPECT failures let the test reach
    // this point, so it has to ask. Pictures count with their RGBA bytes, not with their size in
    // the archive.
    if (!HasFailure()) {
        uint64_t bytes = 0;
        for (const MemberCase& m : c.members)
            bytes += m.bytes.size();
        CountArchiveRoundTrip(archive.kind().name, archive.entryCount(), bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, WrittenArchive, ::testing::ValuesIn(RoundTripCases()),
                         [](const ::testing::TestParamInfo<ArchiveCase>& info) {
                             // Labels must be unique within the suite and hold only letters,
                             // digits or underscores, or the framework rejects them.
                             return std::string(info.param.label);
                         });

struct RefusalCase {
    const char* label;
    ArchiveWriterFn write;
    std::vector<MemberCase> members;
    // The index expected in the report, or NoBaseMember where the list as a whole is at fault.
    uint32_t member;
    WriteFault fault;
};

// Each list breaks one rule, mostly by the smallest step past what RoundTripCases shows accepted.
// Where a good member stands in front, the expected index is 1, so a writer that always blamed
// member 0 would be caught. In SmssmLoop members 0 and 1 name each other as base, and the first of
// them is reported.
std::vector<RefusalCase> RefusalCases() {
    // Valid in an SMSSM archive, so there the fault lies with the member beside it; in the VCT
    // list its storage is itself the fault.
    MemberCase small = PictureMember("", MemberStorage::SmssmFull, 16, 16, 1);
    return {
        {"BinNoMembers", WriteBinArchive, {}, NoBaseMember, WriteFault::NoMembers},
        {"VafNoMembers", WriteVafArchive, {}, NoBaseMember, WriteFault::NoMembers},
        {"BinNameFillsField",
         WriteBinArchive,
         {Packed("A", Text(4)), Packed(std::string(32, 'N'), Text(4))},
         1,
         WriteFault::NameTooLong},
        {"BinEmptyMember",
         WriteBinArchive,
         {Packed("A", Text(4)), Packed("E", {})},
         1,
         WriteFault::EmptyMember},
        {"VctEmptyMember", WriteVctArchive, {Packed("E", {})}, 0, WriteFault::EmptyMember},
        {"VctBaseTooLong",
         WriteVctArchive,
         {Packed(std::string(21, 'N') + ".TXT", Text(4))},
         0,
         WriteFault::NameTooLong},
        {"VctExtensionTooLong",
         WriteVctArchive,
         {Packed(std::string(18, 'N') + ".TOOLONG", Text(4))},
         0,
         WriteFault::NameTooLong},
        {"VctSpaceInName",
         WriteVctArchive,
         {Packed("TWO WORDS", Text(4))},
         0,
         WriteFault::NameNotStorable},
        {"VctUnderscoreInExtension",
         WriteVctArchive,
         {Packed(std::string(17, 'N') + ".A_B", Text(4))},
         0,
         WriteFault::NameNotStorable},
        {"VctSmssmPicture", WriteVctArchive, {small}, 0, WriteFault::StorageNotForKind},
        {"BinDiffLargerThanItsBmp",
         WriteBinArchive,
         {Packed("A", Text(4)), Striped("STRIPES.BMP", 4, 30, 5)},
         1,
         WriteFault::DiffLargerThanBmp},
        {"VafLastEmpty",
         WriteVafArchive,
         {Stored(Text(10)), Stored({})},
         1,
         WriteFault::LastMemberTooShort},
        {"VafLastShort",
         WriteVafArchive,
         {Stored(Text(10)), Stored(Text(3))},
         1,
         WriteFault::LastMemberTooShort},
        {"VafPacked", WriteVafArchive, {Packed("A", Text(10))}, 0, WriteFault::StorageNotForKind},
        {"SmssmPacked",
         WriteSmssmArchive,
         {Packed("A", Text(10))},
         0,
         WriteFault::StorageNotForKind},
        {"SmssmTooWide",
         WriteSmssmArchive,
         {PictureMember("", MemberStorage::SmssmFull, SmssmLargestSide + 1, 8, 1)},
         0,
         WriteFault::PictureTooLarge},
        {"SmssmBaseMissing",
         WriteSmssmArchive,
         {small, PictureMember("", MemberStorage::SmssmDifference, 16, 16, 2, 5)},
         1,
         WriteFault::BadBase},
        {"SmssmBaseItself",
         WriteSmssmArchive,
         {small, PictureMember("", MemberStorage::SmssmDifference, 16, 16, 2, 1)},
         1,
         WriteFault::BadBase},
        {"SmssmLoop",
         WriteSmssmArchive,
         {PictureMember("", MemberStorage::SmssmDifference, 16, 16, 2, 1),
          PictureMember("", MemberStorage::SmssmDifference, 16, 16, 3, 0)},
         0,
         WriteFault::BadBase},
        {"SmssmBaseStored",
         WriteSmssmArchive,
         {Stored(Text(40)), PictureMember("", MemberStorage::SmssmDifference, 16, 16, 2, 0)},
         1,
         WriteFault::BadBase},
        {"SmssmSizeDiffers",
         WriteSmssmArchive,
         {small, PictureMember("", MemberStorage::SmssmDifference, 16, 15, 2, 0)},
         1,
         WriteFault::BaseGridDiffers},
        {"SmssmStoredTooShort",
         WriteSmssmArchive,
         {Stored(Text(7))},
         0,
         WriteFault::StoredTooShort},
    };
}

// Needs no directory: a refused list never gets as far as a file.
class RefusedList : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedList, NamesTheMemberAndTheRule) {
    const RefusalCase& c = GetParam();
    std::vector<ArchiveMember> members = Describe(c.members);
    ArchiveLayout written;
    WriteProblem problem;
    // The result code is the same for every rule, so only the member and the fault checked below
    // tell the cases apart.
    EXPECT_EQ(c.write(members.data(), uint32_t(members.size()), written, problem),
              ResultUnknownFormat);
    EXPECT_EQ(problem.member, c.member);
    EXPECT_EQ(problem.fault, c.fault) << WriteFaultText(problem.fault);
}

// Members whose sizes pass 4 GiB together: refused by the size alone, before
// a byte of theirs is read or any memory is had for the archive.
TEST(VafWriter, RefusesAListPastFourGibBeforeLayingItOut) {
    const Bytes few = Text(16);
    // Each member claims 0x60000000 bytes. Two make 0xC0000000, which still fits in 32 bits; the
    // third brings 0x120000000, hence the expected member 2. A sum kept in 32 bits would wrap to
    // 0x20000000 and pass unnoticed.
    std::vector<ArchiveMember> members(3);
    for (ArchiveMember& member : members) {
        member.bytes = few.data(); // never read: the sizes below claim far more
        member.size = 0x60000000;
    }
    ArchiveLayout written;
    WriteProblem problem;
    EXPECT_EQ(WriteVafArchive(members.data(), 3, written, problem), ResultUnknownFormat);
    EXPECT_EQ(problem.member, 2u);
    EXPECT_EQ(problem.fault, WriteFault::TooLarge);
    // No pieces in the layout shows that the refusal came before anything was laid out.
    EXPECT_EQ(written.PieceCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryRule, RefusedList, ::testing::ValuesIn(RefusalCases()),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
