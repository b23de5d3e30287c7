// extract --manifest, then create --manifest: for every kind the rebuilt
// archive lists the same names in the same order and delivers the same
// bytes (pictures: the same BMP files), and an edited file is what its
// member delivers afterwards.
#include "formats/ArchiveKinds.h"
#include "tests/support/SampleData.h"
#include "tests/tools/ToolRun.h"

#include <gtest/gtest.h>

namespace {

using namespace quorlend;
using namespace quorlend::testing;

// Builds width * height pixels of four bytes each, row by row. The seed shifts the first byte and
// is the third, so two pictures of one size still differ in every pixel. With holes, the fourth
// byte is 0 in each column whose x divides by 5: columns 0 and 5 of a picture 9 wide.
Bytes Rgba(uint32_t width, uint32_t height, uint8_t seed, bool holes) {
    Bytes rgba;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            rgba.insert(rgba.end(), {uint8_t(x * 11 + seed), uint8_t(y * 7), uint8_t(seed),
                                     uint8_t(holes && x % 5 == 0 ? 0 : 255)});
    return rgba;
}

// The members hold bare pointers to their bytes and pixels, so the buffers they were made from
// must live until the archive is written.
struct ManifestCase {
    const char* kind;
    const char* fileName;
    std::vector<ArchiveMember> members;
};

class ManifestTest : public ToolTest {};

TEST_F(ManifestTest, CreateRebuildsWhatExtractListed) {
    const Bytes text = RepeatedText("a line of the script\n", 4000), tiny = RepeatedText("x", 1),
                wave = RepeatedText("RIFF of a sound", 300);
    const Bytes p0 = Rgba(24, 16, 1, false), p1 = Rgba(24, 16, 2, false), p2 = Rgba(9, 5, 3, true);
    // Keeps b.data(), not a copy: pass a named buffer, since a temporary would be gone before the
    // write.
    auto bytes = [](const char* name, MemberStorage storage, const Bytes& b) {
        ArchiveMember m;
        m.name = name;
        m.storage = storage;
        m.bytes = b.data();
        m.size = uint32_t(b.size());
        return m;
    };
    // The base is the index of an earlier member in the same list. The SMSSM case passes 0 for p1,
    // so p1 is stored as its difference from p0, which has the same 24 x 16 size.
    auto picture = [](MemberStorage storage, const Bytes& rgba, uint32_t w, uint32_t h,
                      uint32_t base = NoBaseMember) {
        ArchiveMember m;
        m.name = "SPRITE.BMP";
        m.storage = storage;
        m.picture = PictureSource{w, h, rgba.data()};
        m.base = base;
        return m;
    };
    // Two VAF members are given empty names, so the names compared further down are the listed
    // ones, not those set here.
    const ManifestCase cases[] = {
        {"BIN",
         "m.bin",
         {bytes("SCRIPT.TXT", MemberStorage::Packed, text),
          bytes("ONE", MemberStorage::Packed, tiny), picture(MemberStorage::Diff, p2, 9, 5)}},
        {"VCT",
         "m.vct",
         {bytes("SCRIPT.TXT", MemberStorage::Packed, text), picture(MemberStorage::Diff, p2, 9, 5),
          bytes("SE.WAV", MemberStorage::Packed, wave)}},
        {"VAF",
         "m.vaf",
         {bytes("", MemberStorage::Stored, wave), bytes("", MemberStorage::Stored, text)}},
        {"SMSSM",
         "m.dat",
         {picture(MemberStorage::SmssmFull, p0, 24, 16),
          picture(MemberStorage::SmssmDifference, p1, 24, 16, 0),
          picture(MemberStorage::SmssmFull, p2, 9, 5)}},
    };
    for (const ManifestCase& c : cases) {
        SCOPED_TRACE(c.kind);
        const ArchiveKindInfo* kind = nullptr;
        // The kind is matched by its name in the table; a name that matches no row leaves the
        // pointer null and ends the test before it is used.
        for (const ArchiveKindInfo& row : ArchiveKinds)
            if (std::string(row.name) == c.kind)
                kind = &row;
        ASSERT_NE(kind, nullptr);
        ArchiveLayout written;
        WriteProblem problem;
        ASSERT_EQ(kind->write(c.members.data(), uint32_t(c.members.size()), written, problem),
                  ResultOk);
        TempDir::WriteTo(InRun(c.fileName), Bytes(written.data(), written.data() + written.size()));
        // Each kind gets its own folder, such as x-BIN, and the manifest lands inside it: create
        // reads x-BIN/M.json.
        const std::string folder = std::string("x-") + c.kind;
        ToolRun run = Run({"extract", "-q", "-o", folder, "--manifest", "M.json", c.fileName});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string rebuilt = std::string("re-") + c.fileName;
        run = Run({"create", "-q", "-o", rebuilt, "--manifest", folder + "/M.json"});
        ASSERT_EQ(run.status, 0) << run.err;
        // Both archives are compared by what they list and deliver, not byte for byte, so the
        // rebuilt one may be packed differently.
        const std::vector<DeliveredMember> before = Delivered(InRun(c.fileName));
        const std::vector<DeliveredMember> after = Delivered(InRun(rebuilt));
        // The loop indexes both lists by k, so the counts must agree first.
        ASSERT_EQ(after.size(), before.size());
        for (size_t k = 0; k < after.size(); ++k) {
            SCOPED_TRACE("member " + std::to_string(k));
            EXPECT_EQ(after[k].name, before[k].name);
            EXPECT_EQ(after[k].bytes, before[k].bytes);
        }
    }
}

TEST_F(ManifestTest, AnEditedFileIsWhatItsMemberDeliversAfterwards) {
    const Bytes text = RepeatedText("original\n", 500), other = RepeatedText("untouched\n", 700);
    ArchiveMember members[2];
    members[0].name = "A.TXT";
    members[0].storage = MemberStorage::Packed;
    members[0].bytes = text.data();
    members[0].size = uint32_t(text.size());
    // Copying the first member carries its storage over; name, bytes and size must then all be
    // replaced.
    members[1] = members[0];
    members[1].name = "B.TXT";
    members[1].bytes = other.data();
    members[1].size = uint32_t(other.size());
    ArchiveLayout written;
    WriteProblem problem;
    ASSERT_EQ(RowOf<BinKind>().write(members, 2, written, problem), ResultOk);
    TempDir::WriteTo(InRun("e.bin"), Bytes(written.data(), written.data() + written.size()));
    ASSERT_EQ(Run({"extract", "-q", "-o", "x", "--manifest", "M.json", "e.bin"}).status, 0);
    const Bytes edited = RepeatedText("edited, and longer\n", 2000);
    // The edit has to fall between extract and create. The new text is longer than the old, so a
    // size remembered from the extraction would not pass.
    TempDir::WriteTo(InRun("x/A.TXT"), edited);
    ToolRun run = Run({"create", "-q", "-o", "e2.bin", "--manifest", "x/M.json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<DeliveredMember> after = Delivered(InRun("e2.bin"));
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].bytes, std::string(edited.begin(), edited.end()));
    // The untouched neighbour shows that the longer first member did not disturb what follows it.
    EXPECT_EQ(after[1].bytes, std::string(other.begin(), other.end()));
    EXPECT_EQ(after[1].name, "B.TXT");
}

} // namespace
