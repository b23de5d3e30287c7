// The SMSSM container: the probe under failing file operations (what it
// accepts and refuses is in ProbeTest.cpp), and the entries the index case
// fills (offsets, stored sizes that may wrap, BMP sizes,
// names and the base-index rule).
#include "formats/Smssm.h"
#include "common/ArchiveFile.h"
#include "platform/FaultHooks.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/SmssmEncoder.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace quorlend {
namespace {

using testing::Bytes;
using testing::ByteWriter;
using testing::SmssmHead;
using testing::SmssmHeadWithPictures;
namespace faults = platform::faults;

// Starting value for an output variable. Finding it unchanged after a failed call shows that the
// call wrote nothing there.
constexpr uint32_t Untouched = 0xC0FFEE;

// The sweep runs the body once for each failure point. Whatever operation fails, the probe must
// return the same code, leave the count alone and have no file open afterwards.
TEST(SmssmProbe, EveryFailedFileOperationIsAReadErrorAndClosesTheFile) {
    testing::TempDir dir;
    const std::string path = dir.Write("archive.dat", SmssmHeadWithPictures());
    testing::SweepFaults(
        {testing::OpenFails, testing::SizeQueryFails, testing::ReadFails, testing::ReadCutShort},
        [] {},
        [&](const testing::FailurePoint& point) {
            uint32_t count = Untouched;
            const Result result = ProbeSmssm(path.c_str(), &count);
            // Tells whether the planned failure was reached. A run in which it was not is a
            // complete probe, so that run must succeed and count both pictures.
            const bool fired = testing::StopFault();
            EXPECT_EQ(faults::OpenFiles(), 0);
            if (!fired) {
                EXPECT_EQ(result, ResultOk);
                EXPECT_EQ(count, 2u);
                return;
            }
            EXPECT_EQ(result, ResultReadError) << testing::Describe(point);
            EXPECT_EQ(count, Untouched);
        });
}

// The 300-byte archive: pictures at 42, 100 and 160, reference numbers at
// 36-41. Picture 0: full, 640 x 480, reference 5. Picture 1: difference
// flag 1, 13 x 8, reference 0. Picture 2: the flag and reference under test.
Bytes ThreePictureArchive(uint8_t flag2, uint16_t reference2, uint32_t offset0 = 42,
                          uint32_t offset1 = 100) {
    ByteWriter w;
    w.Text("SMSSM PIC").Fill(7, 0);
    // Three picture offsets, then the file size as the end of the last picture, then the closing
    // 0xFFFFFFFF. With the 16 bytes before them these five words end at 36, and three 2-byte
    // reference numbers bring the default first picture to 42.
    w.Le32(offset0).Le32(offset1).Le32(160).Le32(300).Le32(0xFFFFFFFF);
    w.Le16(5).Le16(0).Le16(reference2);
    Bytes file = w.bytes();
    // The file gets its full length first, because the headers are copied over bytes that must
    // already exist.
    file.resize(300, 0);
    // Writes the 8 header bytes in place. The last two stay 1 even for 640 x 480, while the BMP
    // sizes expected below follow the width and height.
    auto header = [&](uint32_t at, uint8_t flag, uint16_t width, uint16_t height) {
        ByteWriter h;
        h.U8(0xEE).U8(flag).Le16(width).Le16(height).U8(1).U8(1);
        std::copy(h.bytes().begin(), h.bytes().end(), file.begin() + at);
    };
    header(offset0, 0, 640, 480);
    header(offset1, 1, 13, 8);
    header(160, flag2, 8, 8);
    return file;
}

// The index step with the space for its state; bases, when given, receive
// every picture's base as the state holds it.
Result IndexWithState(const ArchiveFile& file, uint32_t size, uint32_t count, ArchiveEntry* entries,
                      std::vector<int32_t>* bases = nullptr) {
    uint32_t bytes = 0;
    EXPECT_TRUE(SmssmIndexState::Bytes(count, &bytes));
    // Whole 64-bit words give the state aligned storage, rounded up so that it is never short: 12
    // bytes would take (12 + 7) / 8 = 2 words.
    std::vector<uint64_t> space((bytes + 7) / 8);
    KindStateSpace state(space.data(), bytes);
    const Result result = IndexSmssm(file, size, count, entries, state);
    // Asks whether a state was made, not whether the index succeeded, so one left by a failed
    // index is destroyed too. The bases are read before that, and the space outlives both steps.
    if (state.made()) {
        if (bases)
            for (uint32_t k = 0; k < count; ++k)
                bases->push_back(SmssmBaseOf(state.made(), k));
        DestroyKindState(state.made());
    }
    return result;
}

// Runs the index on a real file holding the bytes. The count comes from the caller, not from the
// probe, so a test can also pass 0.
Result Index(const Bytes& bytes, uint32_t count, std::vector<ArchiveEntry>& entries,
             std::vector<int32_t>* bases = nullptr) {
    testing::TempDir dir;
    const std::string path = dir.Write("archive.dat", bytes);
    ArchiveFile file;
    EXPECT_EQ(file.Open(path.c_str()), ResultOk);
    uint32_t size = 0;
    EXPECT_EQ(file.Size(size), ResultOk);
    entries.assign(count, ArchiveEntry{});
    return IndexWithState(file, size, count, entries.data(), bases);
}

TEST(SmssmIndex, FillsOneEntryPerPictureInPictureOrder) {
    const Bytes file = ThreePictureArchive(1, 2);
    ASSERT_EQ(file.size(), 300u);
    std::vector<ArchiveEntry> entries;
    std::vector<int32_t> bases;
    ASSERT_EQ(Index(file, 3, entries, &bases), ResultOk);
    struct Expected {
        uint32_t position, compsize, filesize;
        int32_t baseIndex;
        const char* name;
    };
    // Stored sizes are the distance to the next offset: 100 - 42 = 58, 160 - 100 = 60, 300 - 160 =
    // 140. BMP rows are padded to 4 bytes, so 13 pixels take 39 bytes, stored as 40. Names are the
    // offset in hexadecimal: 42 is 2A.
    const Expected expected[3] = {{42, 58, 3 * 640 * 480 + 54, -1, "0000002A.BMP"},
                                  {100, 60, 40 * 8 + 54, -1, "00000064.BMP"},
                                  {160, 140, 24 * 8 + 54, 1, "000000A0.BMP"}};
    for (int k = 0; k < 3; ++k) {
        const ArchiveEntry& e = entries[k];
        EXPECT_EQ(bases[k], expected[k].baseIndex) << k;
        EXPECT_EQ(std::memcmp(e.info.method, "Quorlend", 8), 0);
        EXPECT_EQ(e.info.position, expected[k].position);
        EXPECT_EQ(e.info.compsize, expected[k].compsize);
        EXPECT_EQ(e.info.filesize, expected[k].filesize);
        EXPECT_EQ(e.info.timestamp, 0u);
        EXPECT_EQ(e.info.crc, 0u);
        EXPECT_STREQ(e.info.filename, expected[k].name);
        // The names are 12 characters long, so this covers the terminator and everything after it.
        for (uint32_t i = 12; i < FileInfoNameLength; ++i)
            ASSERT_EQ(e.info.filename[i], '\0');
        for (char ch : e.info.path)
            ASSERT_EQ(ch, '\0');
    }
}

// What picture 2 is given, and the base index expected for it, with -1 for no base.
struct BaseCase {
    uint8_t differenceFlag;
    uint16_t referenceNumber;
    int32_t baseIndex;
};

class SmssmBaseIndex : public ::testing::TestWithParam<BaseCase> {};

TEST_P(SmssmBaseIndex, OnlyFlagOneLinksABaseStoredUnchecked) {
    const BaseCase& c = GetParam();
    std::vector<ArchiveEntry> entries;
    std::vector<int32_t> bases;
    ASSERT_EQ(Index(ThreePictureArchive(c.differenceFlag, c.referenceNumber), 3, entries, &bases),
              ResultOk);
    EXPECT_EQ(bases[2], c.baseIndex);
}

// With flag 1 the base is the reference number minus 1, so 0 gives -1. References 3, 9 and 0xFFFF
// name the picture itself or pictures that do not exist, yet the index accepts them; 0xFFFE stays
// positive as 65534.
INSTANTIATE_TEST_SUITE_P(Cases, SmssmBaseIndex,
                         ::testing::Values(BaseCase{1, 2, 1}, BaseCase{1, 1, 0}, BaseCase{1, 0, -1},
                                           BaseCase{0, 2, -1}, BaseCase{2, 2, -1},
                                           BaseCase{0xFF, 1, -1}, BaseCase{1, 3, 2},
                                           BaseCase{1, 9, 8}, BaseCase{1, 0xFFFF, 0xFFFE}));

// Picture 0 at 100 is followed by 42, and 42 - 100 wraps to 2^32 - 58. Picture 1 runs from 42 to
// 160 as usual.
TEST(SmssmIndex, StoredSizeOfOffsetsThatGoBackWraps) {
    std::vector<ArchiveEntry> entries;
    ASSERT_EQ(Index(ThreePictureArchive(0, 0, 100, 42), 3, entries), ResultOk);
    EXPECT_EQ(entries[0].info.compsize, 0xFFFFFFFFu - 58 + 1);
    EXPECT_EQ(entries[1].info.compsize, 160u - 42);
}

TEST(SmssmIndex, FailsWhenAPictureHeaderCannotBeRead) {
    // No picture: the header read at the file's end delivers nothing.
    std::vector<ArchiveEntry> entries;
    EXPECT_EQ(Index(SmssmHead({24, 0xFFFFFFFF}), 0, entries), ResultReadError);
    // A picture 5 bytes before the end.
    Bytes file = SmssmHead({31, 36, 0xFFFFFFFF});
    // Makes the length agree with the end offset 36 and leaves 5 bytes at 31, fewer than the 8 of
    // a picture header.
    file.resize(36, 0);
    EXPECT_EQ(Index(file, 1, entries), ResultReadError);
}

// One open file serves all runs, so opening is not among the failures swept. Unlike the probe's
// single code, the code expected here depends on the operation that failed.
TEST(SmssmIndex, EveryFailedAllocationSeekAndReadStopsWithItsCode) {
    testing::TempDir dir;
    const std::string path = dir.Write("archive.dat", ThreePictureArchive(1, 2));
    ArchiveFile file;
    ASSERT_EQ(file.Open(path.c_str()), ResultOk);
    const int32_t blocksBefore = faults::LiveBlocks();
    const testing::SweepCounts counts = testing::SweepFaults(
        {testing::AllocationFails, testing::SeekFails, testing::ReadFails, testing::ReadCutShort},
        [] {},
        [&](const testing::FailurePoint& point) {
            std::vector<ArchiveEntry> entries(3);
            const Result result = IndexWithState(file, 300, 3, entries.data());
            const bool fired = testing::StopFault();
            // The entries vector is still alive here, so the comparison concerns only blocks the
            // fault hooks count; the state has already been destroyed.
            EXPECT_EQ(faults::LiveBlocks(), blocksBefore);
            if (!fired) {
                EXPECT_EQ(result, ResultOk);
                return;
            }
            EXPECT_EQ(result, testing::CodeOf(point.operation)) << testing::Describe(point);
        });
    // Made by a complete index of three pictures.
    EXPECT_EQ(counts.perKind, (std::vector<uint32_t>{1, 7, 7, 7}));
}

} // namespace
} // namespace quorlend
