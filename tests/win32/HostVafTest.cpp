// A host's view of VAF archives: recognition, the listing block, lookups by
// name, member blocks, and output variables left alone on every failure.
#include "tests/support/ArchiveWriters.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/TempFiles.h"
#include "tests/win32/HostModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace quorlend::host {
namespace {

using testing::Bytes;

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The bytes that go into the archive, with the position and name the module has to report for
// them.
struct Member {
    Bytes bytes;
    uint32_t position;
    const char* name;
};

// Three members behind a table of three pairs (24 bytes): names come from
// the offsets and the first bytes.
const std::vector<Member>& Members() {
    // The first two members have 12 bytes each, so the positions are 24, 24 + 12 = 36 and 36 + 12
    // = 48, which are 0x18, 0x24 and 0x30 in the names. RIFF with WAVE gives .WAV and BM gives
    // .BMP; the plain text gets no extension.
    static const std::vector<Member> members = {
        {Text("RIFF\x0c\x01\x02\x03WAVE"), 24, "00000018.WAV"},
        {Text("BM-a-bitmap-"), 36, "00000024.BMP"},
        {Text("plain bytes, last"), 48, "00000030"},
    };
    return members;
}

// Writes its files anew for each test: a normal archive, one with an empty member, a text file and
// an empty file, plus a path with nothing behind it.
class HostVaf : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(LoadedModule(), nullptr) << ModulePath();
        std::vector<Bytes> contents;
        for (const Member& member : Members())
            contents.push_back(member.bytes);
        archive_ = dir_.Write("three.vaf", testing::WriteVafArchive(contents));
        // (16, 0) and (16, 4): an empty member that shares its position with
        // the one after it, which ends the file.
        zeroSized_ = dir_.Write(
            "zero.vaf",
            testing::ByteWriter().Le32(16).Le32(0).Le32(16).Le32(4).Text("ABCD").bytes());
        notArchive_ = dir_.Write("text.vaf", Text("this is not an archive of any kind"));
        empty_ = dir_.Write("empty.vaf", {});
        // Only the path is formed and no file is written, so calls on it meet a file that does not
        // exist.
        missing_ = dir_.PathOf("missing.vaf");
    }

    const Exports& x = ModuleExports();
    testing::TempDir dir_;
    std::string archive_, zeroSized_, notArchive_, empty_, missing_;
};

// Checks one record against the member it should describe. The stored and the extracted size are
// both the member's length, because these archives hold their members unchanged.
void ExpectModuleRecord(const MemberRecord& record, const Member& member) {
    EXPECT_EQ(record.method, "Quorlend");
    EXPECT_EQ(record.position, member.position);
    EXPECT_EQ(record.compsize, member.bytes.size());
    EXPECT_EQ(record.filesize, member.bytes.size());
    EXPECT_EQ(record.timestamp, 0u);
    EXPECT_EQ(record.crc, 0u);
    EXPECT_EQ(record.path, std::vector<uint8_t>(200, 0));
    EXPECT_EQ(record.Name(), member.name);
    // Every byte behind the name must be zero, not only the first. The fatal assertion ends the
    // loop at the first wrong byte, so one bad field gives one message.
    for (size_t i = record.Name().size(); i < record.filename.size(); ++i)
        ASSERT_EQ(record.filename[i], 0) << "filename byte " << i;
}

TEST_F(HostVaf, IsSupportedRecognisesOnlyArchivesAndIgnoresItsSecondArgument) {
    struct Case {
        const std::string* path;
        int expected;
    };
    const Case cases[] = {
        {&archive_, 1}, {&zeroSized_, 1}, {&notArchive_, 0}, {&empty_, 0}, {&missing_, 0}};
    // Each path is asked with three different second arguments and must give the same answer each
    // time, so the path alone decides.
    for (const Case& c : cases)
        for (DWORD fileHead : {DWORD(0), DWORD(0xFFFFFFFF), DWORD(0x12345678)})
            EXPECT_EQ(x.IsSupported(c.path->c_str(), fileHead), c.expected) << *c.path;
}

TEST_F(HostVaf, ListingBlockHoldsOneRecordPerMemberAndAnEndMarker) {
    HGLOBAL list = UntouchedHandle;
    ASSERT_EQ(x.GetArchiveInfo(archive_.c_str(), 0, 0, &list), ResultOk);
    // Fatal, because Receive frees what it is given and the placeholder is not a block.
    ASSERT_NE(list, UntouchedHandle);
    ReceivedBlock block = Receive(list);
    const size_t n = Members().size();
    // Three members and the end marker make four records, which is 4 * 428 = 1712 bytes from the
    // 32-bit module and 4 * 448 = 1792 from the 64-bit one.
    EXPECT_EQ(block.size, (n + 1) * RecordSize);
    EXPECT_EQ(block.lockCount, 0u);
    ASSERT_TRUE(block.lockable);
    ASSERT_EQ(block.bytes.size(), (n + 1) * RecordSize);
    for (size_t i = 0; i < n; ++i)
        ExpectModuleRecord(ReadRecord(block.bytes.data() + i * RecordSize), Members()[i]);
    EXPECT_EQ(block.bytes[n * RecordSize], 0) << "end marker";
}

TEST_F(HostVaf, ListingIgnoresTheOffsetAndFlagsOtherThanBitZero) {
    struct Case {
        LONG offset;
        UINT flags;
    };
    // Bit 0 is clear in all of these flags; 0xFFFFFFFE sets every other bit at once. The offsets
    // 1234 and -1 would lead outside the file if they were used.
    const Case cases[] = {{0, 2},          {0, 4},    {0, 0x80}, {0, 0x100},
                          {0, 0xFFFFFFFE}, {1234, 0}, {-1, 0}};
    for (const Case& c : cases) {
        HGLOBAL list = UntouchedHandle;
        ASSERT_EQ(x.GetArchiveInfo(archive_.c_str(), c.offset, c.flags, &list), ResultOk)
            << c.offset << " " << c.flags;
        ReceivedBlock block = Receive(list);
        EXPECT_EQ(block.size, (Members().size() + 1) * RecordSize);
        EXPECT_EQ(block.lockCount, 0u);
    }
}

TEST_F(HostVaf, FailedListingsLeaveTheHandleAlone) {
    struct Case {
        const std::string* path;
        UINT flags;
        int expected;
    };
    // With bit 0 set the call is refused whatever the path: the missing file gives
    // ResultNotImplemented with flags 1 but ResultUnknownFormat with flags 0.
    const Case cases[] = {
        {&archive_, 1, ResultNotImplemented},   {&archive_, 0x101, ResultNotImplemented},
        {&notArchive_, 0, ResultUnknownFormat}, {&empty_, 0, ResultUnknownFormat},
        {&missing_, 0, ResultUnknownFormat},    {&missing_, 1, ResultNotImplemented}};
    for (const Case& c : cases) {
        HGLOBAL list = UntouchedHandle;
        EXPECT_EQ(x.GetArchiveInfo(c.path->c_str(), 0, c.flags, &list), c.expected)
            << *c.path << " " << c.flags;
        EXPECT_EQ(list, UntouchedHandle);
    }
}

TEST_F(HostVaf, GetFileInfoFindsNamesExactlyOrIgnoringCaseWithFlag0x80) {
    struct Case {
        const char* name;
        UINT flags;
        size_t member;
    };
    // The last column is an index into Members(). The value 0x180 contains 0x80, and a name made
    // of digits matches with or without regard to case.
    const Case cases[] = {{"00000018.WAV", 0, 0},    {"00000018.wav", 0x80, 0},
                          {"00000024.bmp", 0x80, 1}, {"00000024.BMP", 0x80, 1},
                          {"00000030", 0, 2},        {"00000030", 0x180, 2}};
    for (const Case& c : cases) {
        std::vector<uint8_t> info(RecordSize, UntouchedByte);
        // The offset 77 is no member's position; the lookup goes by name and still has to succeed.
        ASSERT_EQ(x.GetFileInfo(archive_.c_str(), 77, c.name, c.flags, info.data()), ResultOk)
            << c.name << " " << c.flags;
        ExpectModuleRecord(ReadRecord(info.data()), Members()[c.member]);
    }
}

TEST_F(HostVaf, FailedLookupsLeaveTheRecordAlone) {
    struct Case {
        const std::string* path;
        const char* name;
        UINT flags;
        int expected;
    };
    // Position 0x19 lies inside the first member, so no member has that name, and the empty name
    // matches none either. In 0x81 bit 0 is set beside 0x80 and decides the result, although the
    // name itself exists.
    const Case cases[] = {
        {&archive_, "00000018.wav", 0, ResultUnknownFormat}, // case differs, no 0x80
        {&archive_, "00000019.WAV", 0x80, ResultUnknownFormat},
        {&archive_, "", 0x80, ResultUnknownFormat},
        {&archive_, "00000018.WAV", 1, ResultNotImplemented},
        {&archive_, "00000018.WAV", 0x81, ResultNotImplemented},
        {&notArchive_, "00000018.WAV", 0, ResultUnknownFormat},
        {&missing_, "00000018.WAV", 0, ResultUnknownFormat},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> info(RecordSize, UntouchedByte);
        EXPECT_EQ(x.GetFileInfo(c.path->c_str(), 0, c.name, c.flags, info.data()), c.expected)
            << *c.path << " '" << c.name << "' " << c.flags;
        // Compares all bytes with the fill, so a record written in part before the failure would
        // be caught.
        EXPECT_EQ(info, std::vector<uint8_t>(RecordSize, UntouchedByte));
    }
}

TEST_F(HostVaf, GetFileDeliversEachMemberUnlockedInABlockOfItsSize) {
    // All three values contain 0x100 and leave bit 0 clear. The last one also sets 0x200, which
    // must do no harm as long as 0x100 is there.
    for (UINT flags : {UINT(0x100), UINT(0x180), UINT(0xFFFFFFFE)})
        for (const Member& member : Members()) {
            HGLOBAL handle = UntouchedHandle;
            ASSERT_EQ(
                x.GetFile(archive_.c_str(), LONG(member.position), &handle, flags, nullptr, 0),
                ResultOk)
                << member.name << " " << flags;
            ReceivedBlock block = Receive(handle);
            EXPECT_EQ(block.size, member.bytes.size());
            EXPECT_EQ(block.lockCount, 0u);
            EXPECT_TRUE(block.lockable);
            EXPECT_EQ(block.bytes, member.bytes) << member.name;
        }
}

TEST_F(HostVaf, FailedExtractionsLeaveTheHandleAlone) {
    struct Case {
        const std::string* path;
        uint32_t position;
        UINT flags;
        int expected;
    };
    // Position 25 lies inside the first member and 0 in the table, so no member starts at either.
    // In zeroSized_ two entries share position 16, and the first one decides: the call fails
    // instead of delivering the four bytes of the second.
    const Case cases[] = {
        {&archive_, 24, 0x200, ResultNotImplemented}, // no destination of the interface
        {&archive_, 24, 0x101, ResultNotImplemented}, // from memory
        {&archive_, 24, 1, ResultNotImplemented},
        {&archive_, 25, 0x100, ResultUnknownFormat}, // no member there
        {&archive_, 0, 0x100, ResultUnknownFormat},
        {&notArchive_, 0, 0x100, ResultUnknownFormat},
        {&missing_, 24, 0x100, ResultUnknownFormat},
        // The first entry at 16 is empty: a movable block of 0 bytes cannot be locked.
        {&zeroSized_, 16, 0x100, ResultNoMemory},
    };
    for (const Case& c : cases) {
        HGLOBAL handle = UntouchedHandle;
        EXPECT_EQ(x.GetFile(c.path->c_str(), LONG(c.position), &handle, c.flags, nullptr, 0),
                  c.expected)
            << *c.path << " " << c.position << " " << c.flags;
        EXPECT_EQ(handle, UntouchedHandle);
    }
}

TEST_F(HostVaf, WorksWhileTheHostHoldsTheArchiveOpenForReading) {
    // Hosts often open the file themselves and pass the handle along; the
    // module's own opening shares reading with them.
    HANDLE held = CreateFileA(archive_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
    // The open handle is passed as the second argument. The module must still recognise the
    // archive through its path while this handle exists.
    EXPECT_EQ(x.IsSupported(archive_.c_str(), DWORD(uintptr_t(held))), 1);
    HGLOBAL list = UntouchedHandle;
    EXPECT_EQ(x.GetArchiveInfo(archive_.c_str(), 0, 0, &list), ResultOk);
    // Only a block that was really delivered goes to Receive. The checks above do not end the test
    // when they fail, so the placeholder could still be in the variable here.
    if (list != UntouchedHandle)
        Receive(list);
    HGLOBAL member = UntouchedHandle;
    // Position 36 is that of the second member, Members()[1].
    EXPECT_EQ(x.GetFile(archive_.c_str(), 36, &member, 0x100, nullptr, 0), ResultOk);
    if (member != UntouchedHandle) {
        EXPECT_EQ(Receive(member).bytes, Members()[1].bytes);
    }
    CloseHandle(held);
}

TEST_F(HostVaf, HostThreadsMayCallAtOnceAcrossTwoArchives) {
    // Alternating paths make every call replace the cached index, all under
    // the module's one lock.
    Bytes other = Text("0123456789");
    // A table of one pair takes 8 bytes, so the only member of this archive is at position 8.
    std::string second = dir_.Write("second.vaf", testing::WriteVafArchive({other}));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                // Neighbouring threads start on different archives: in round 0 threads 0 and 2
                // read the first and threads 1 and 3 the second, and each thread changes over
                // every round.
                bool first = (round + t) % 2 == 0;
                HGLOBAL handle = nullptr;
                const Member& member = Members()[size_t(round) % Members().size()];
                int result = first ? x.GetFile(archive_.c_str(), LONG(member.position), &handle,
                                               0x100, nullptr, 0)
                                   : x.GetFile(second.c_str(), 8, &handle, 0x100, nullptr, 0);
                if (result != ResultOk) {
                    // Nothing was delivered, so there is no block to compare or free. The threads
                    // only count, and the one assertion follows on the test's own thread.
                    ++failures;
                    continue;
                }
                ReceivedBlock block = Receive(handle);
                if (block.bytes != (first ? member.bytes : other) || block.lockCount != 0)
                    ++failures;
            }
        });
    // The threads use the test's local variables by reference, so all of them must have ended
    // before the count is read and those variables go away.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
} // namespace quorlend::host
