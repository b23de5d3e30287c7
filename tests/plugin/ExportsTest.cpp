// What a host sees through the archive calls: flag checks, the listing
// block, lookups by name, member blocks, and outputs left alone on failure.
#include "plugin/Exports.h"
#include "platform/FaultHooks.h"
#include "plugin/MemberAccess.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/Host.h"

#include <cstring>

namespace quorlend::testing {
namespace {

using platform::faults::Calls;
using platform::faults::Disarm;
using platform::faults::Operation;

// Three 8-byte table entries put the first member at 24; its 10 bytes put the next at 34, whose 6
// bytes put the last at 40. Names are the position in hex (0x18, 0x22, 0x28), with an extension
// where the leading bytes are a known signature: "BM" gives .BMP, "RIFF" gives .WAV, and "wxyz"
// gives none.
const Bytes memberA = {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8};
const Bytes memberB = {'R', 'I', 'F', 'F', 9, 9};
const Bytes memberC = {'w', 'x', 'y', 'z'}; // the last member needs 4 bytes for its signature

// Members at 24 ("00000018.BMP"), 34 ("00000022.WAV") and 40 ("00000028").
Bytes ThreeMemberArchive() {
    return WriteVafArchive({memberA, memberB, memberC});
}

class ExportsTest : public HostTest {
protected:
    // The base class is constructed first, so dir_ is ready when these initialisers write their
    // files.
    std::string archive_ = dir_.Write("three.vaf", ThreeMemberArchive());
    std::string junk_ = dir_.Write("junk.bin", Bytes(64, 0xFF));
};

TEST_F(ExportsTest, ListingBlockHoldsEveryRecordAndTheEndMarker) {
    HostListing listing = TheHost().List(archive_);
    ASSERT_EQ(listing.result, ResultOk);
    // Three records and the end marker.
    EXPECT_EQ(listing.blockSize, 4 * sizeof(FileInfo));
    EXPECT_TRUE(listing.endMarker);
    // The block must reach the host unlocked.
    EXPECT_EQ(listing.lockCount, 0u);
    ASSERT_EQ(listing.records.size(), 3u);
    EXPECT_EQ(listing.records[0].Name(), "00000018.BMP");
    EXPECT_EQ(listing.records[1].Name(), "00000022.WAV");
    EXPECT_EQ(listing.records[2].Name(), "00000028");
    EXPECT_EQ(listing.records[2].position, 40u);
    EXPECT_EQ(listing.records[2].filesize, 4u);
}

TEST_F(ExportsTest, FlagsOtherThanTheKnownBitsAreIgnored) {
    for (uint32_t flags : {0u, 2u, 4u, 0x80u, 0x100u, 0xFFFFFFFEu})
        EXPECT_EQ(TheHost().List(archive_, flags).records.size(), 3u) << flags;
}

TEST_F(ExportsTest, ArchiveInMemoryIsRefusedWithoutOpeningTheFile) {
    // A made-up handle that is only compared, never used as memory; it shows whether the call
    // wrote to its output.
    platform::MemoryHandle list = reinterpret_cast<platform::MemoryHandle>(0x1234);
    FileInfo info;
    std::memset(&info, 0x5A, sizeof info);
    Disarm(); // restarts the call counts
    EXPECT_EQ(GetArchiveInfo(archive_.c_str(), 0, 1, &list), ResultNotImplemented);
    // 0x81 joins the ignore-case bit to the memory-input bit, and the refusal still wins.
    EXPECT_EQ(GetFileInfo(archive_.c_str(), 0, "00000028", 0x81, &info), ResultNotImplemented);
    EXPECT_EQ(Calls(Operation::Open), 0u);
    EXPECT_EQ(list, reinterpret_cast<platform::MemoryHandle>(0x1234));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&info)[0], 0x5A);
}

TEST_F(ExportsTest, GetFileTakesMemoryOrFolderOutputAndRefusesMemoryInput) {
    // Destination bits 8-10: the memory bit asks for a block, all three clear
    // for a folder (FolderOutputTest); others are no mode. Input from memory
    // is refused in every mode.
    for (uint32_t flags : {0x101u, 0x1u, 0x81u, 0x200u, 0x400u, 0x680u})
        EXPECT_EQ(TheHost().Extract(archive_, 40, flags).result, ResultNotImplemented) << flags;
    HostMember member = TheHost().Extract(archive_, 40, 0x100);
    ASSERT_EQ(member.result, ResultOk);
    EXPECT_EQ(member.bytes, memberC);
    EXPECT_EQ(member.lockCount, 0u);
}

TEST_F(ExportsTest, MembersComeOutUnchanged) {
    HostListing listing = TheHost().List(archive_);
    const Bytes* expected[] = {&memberA, &memberB, &memberC};
    ASSERT_EQ(listing.records.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Members are asked for by the position the listing reported, so this also checks that the
        // two calls agree.
        HostMember member = TheHost().Extract(archive_, listing.records[i].position);
        ASSERT_EQ(member.result, ResultOk);
        EXPECT_EQ(member.bytes, *expected[i]);
        EXPECT_EQ(member.lockCount, 0u);
    }
}

TEST_F(ExportsTest, LookupHonoursTheCaseFlag) {
    FileInfo info;
    std::memset(&info, 0, sizeof info);
    EXPECT_EQ(GetFileInfo(archive_.c_str(), 0, "00000018.bmp", 0, &info), ResultUnknownFormat);
    // The struct was zeroed and no member starts at 0, so a 0 here means the failed lookup stored
    // no position.
    EXPECT_EQ(info.position, 0u);
    ASSERT_EQ(GetFileInfo(archive_.c_str(), 0, "00000018.bmp", 0x80, &info), ResultOk);
    EXPECT_EQ(info.position, 24u);
    // The name comes back as the archive has it, not as the caller typed it.
    EXPECT_STREQ(info.filename, "00000018.BMP");
    ASSERT_EQ(GetFileInfo(archive_.c_str(), 77, "00000022.WAV", 0, &info), ResultOk);
    EXPECT_EQ(info.position, 34u) << "the offset argument is not used";
}

TEST_F(ExportsTest, FailuresLeaveTheHostsVariablesAlone) {
    const auto sentinel = reinterpret_cast<platform::MemoryHandle>(0x5A5A);
    platform::MemoryHandle handle = sentinel;
    FileInfo info;
    std::memset(&info, 0x5A, sizeof info);
    // 41 lies inside the last member, which covers 40 to 43; a position must be the exact start of
    // a member.
    EXPECT_EQ(GetFile(archive_.c_str(), 41, &handle, 0x100, nullptr, 0), ResultUnknownFormat);
    EXPECT_EQ(GetFileInfo(archive_.c_str(), 0, "", 0, &info), ResultUnknownFormat);
    // One letter short of a real name: a prefix is no match, even when case is ignored.
    EXPECT_EQ(GetFileInfo(archive_.c_str(), 0, "00000018.BM", 0x80, &info), ResultUnknownFormat);
    // One file exists but is no archive, the other does not exist; the host gets the same answers
    // for both.
    for (const std::string& path : {junk_, dir_.PathOf("missing.vaf")}) {
        EXPECT_EQ(IsSupported(path.c_str(), 0x12345678), 0);
        EXPECT_EQ(GetArchiveInfo(path.c_str(), 0, 0, &handle), ResultUnknownFormat);
        EXPECT_EQ(GetFileInfo(path.c_str(), 0, "00000018.BMP", 0, &info), ResultUnknownFormat);
        EXPECT_EQ(GetFile(path.c_str(), 24, &handle, 0x100, nullptr, 0), ResultUnknownFormat);
    }
    EXPECT_EQ(handle, sentinel);
    // One struct went through all the failed lookups above, so every byte is checked once at the
    // end.
    for (size_t i = 0; i < sizeof info; ++i)
        ASSERT_EQ(reinterpret_cast<const uint8_t*>(&info)[i], 0x5A);
}

TEST_F(ExportsTest, EmptyMemberCannotBeHandedOver) {
    // (16,0) and (16,4): a movable block of 0 bytes cannot be locked.
    ByteWriter file;
    // Both members start at 16, right behind the two 8-byte entries. Position 16 picks the first,
    // which is empty, so the call fails instead of returning "data".
    file.Le32(16).Le32(0).Le32(16).Le32(4).Text("data");
    std::string path = dir_.Write("empty.vaf", file.bytes());
    EXPECT_EQ(TheHost().Extract(path, 16).result, ResultNoMemory);
}

TEST_F(ExportsTest, FirstMemberWinsOnSharedNamesAndPositions) {
    // (24,4) and (24,8): same position and name, different sizes.
    ByteWriter file;
    // The pair of zeros fills the table up to 24, where both members begin.
    file.Le32(24).Le32(4).Le32(24).Le32(8).Le32(0).Le32(0).Text("abcdefgh");
    std::string path = dir_.Write("dup.vaf", file.bytes());
    FileInfo info;
    ASSERT_EQ(GetFileInfo(path.c_str(), 0, "00000018", 0, &info), ResultOk);
    // The second entry would give 8 here, and all eight letters in the extraction below.
    EXPECT_EQ(info.filesize, 4u);
    EXPECT_EQ(TheHost().Extract(path, 24).bytes, (Bytes{'a', 'b', 'c', 'd'}));
}

struct NameCase {
    // The name as the archive holds it; asked is the one the host passes in.
    const char* stored;
    const char* asked;
    bool ignoreCase;
    bool matches;
};

TEST(MemberNames, OnlyAsciiLettersFoldWhenCaseIsIgnored) {
    // Capital and small ASCII letters differ by 0x20, but so do '[' and '{' (0x5B, 0x7B), '@' and
    // '`' (0x40, 0x60), and the bytes 0xC4 and 0xE4. Folding by that bit alone would match them,
    // so those rows expect false. The rows of unequal length make sure that neither name may be
    // just the beginning of the other.
    const NameCase cases[] = {
        {"a.bmp", "A.BMP", true, true},
        {"a.bmp", "A.BMP", false, false},
        {"a.bmp", "a.bmp", false, true},
        {"", "", false, true},
        {"", "", true, true},
        {"a", "", true, false},
        {"", "a", true, false},
        {"ab", "a", false, false},
        {"a", "ab", true, false},
        {"[", "{", true, false},
        {"@", "`", true, false},
        {"\xE4", "\xC4", true, false},
        {"\xE4x", "\xE4X", true, true},
        {"Z9_z", "z9_Z", true, true},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(MemberNameMatches(c.stored, c.asked, c.ignoreCase), c.matches)
            << '"' << c.stored << "\" vs \"" << c.asked << '"'
            << (c.ignoreCase ? " ignoring case" : "");
}

} // namespace
} // namespace quorlend::testing
