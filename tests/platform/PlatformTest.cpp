// The platform layer's promises, checked on whichever backend is built: the
// Linux one natively, the Win32 one under Wine.
#include "platform/Platform.h"
#include "platform/FaultHooks.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace quorlend::platform {
namespace {

using faults::Operation;

// Compares the live blocks and open files after each test with those before it, so a leak fails
// the test that caused it. Counting from a baseline keeps anything already alive out of the
// result.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fault still armed from an earlier test would otherwise fail a call in this one.
        faults::Disarm();
        blocksBefore_ = faults::LiveBlocks();
        filesBefore_ = faults::OpenFiles();
    }
    void TearDown() override {
        faults::Disarm();
        EXPECT_EQ(faults::LiveBlocks(), blocksBefore_) << "a block was not freed";
        EXPECT_EQ(faults::OpenFiles(), filesBefore_) << "a file was not closed";
    }
    int32_t blocksBefore_ = 0;
    int32_t filesBefore_ = 0;
};

TEST_F(PlatformTest, MovableBlocksCountTheirLocks) {
    MemoryHandle block = AllocMovable(100, true);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(MovableSize(block), 100u);
    EXPECT_EQ(MovableLockCount(block), 0u);
    auto* first = static_cast<uint8_t*>(LockMovable(block));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(MovableLockCount(block), 1u);
    // The zero fill has to be checked before the memset below overwrites it.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(first[i], 0) << "zero-filled block, byte " << i;
    std::memset(first, 0x5A, 100);
    // Locked again while the first lock is held: the count goes to 2, and it takes two unlocks to
    // bring it back to 0.
    auto* second = static_cast<uint8_t*>(LockMovable(block));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(MovableLockCount(block), 2u);
    UnlockMovable(block);
    UnlockMovable(block);
    EXPECT_EQ(MovableLockCount(block), 0u);
    // A new lock, not the old pointer: the check must not rest on the block staying in place while
    // its count was 0.
    auto* again = static_cast<uint8_t*>(LockMovable(block));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[99], 0x5A) << "contents survive unlocking";
    UnlockMovable(block);
    FreeMovable(block);
}

// The handle is real although there is nothing to point at. The refused lock leaves the count at
// 0, so no unlock follows, but the handle is still freed.
TEST_F(PlatformTest, AMovableBlockOfZeroBytesExistsButCannotBeLocked) {
    MemoryHandle block = AllocMovable(0, false);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(MovableSize(block), 0u);
    EXPECT_EQ(LockMovable(block), nullptr);
    EXPECT_EQ(MovableLockCount(block), 0u);
    FreeMovable(block);
}

TEST_F(PlatformTest, FixedBlocksOfAnySizeIncludingZero) {
    for (uint32_t size : {0u, 1u, 4096u}) {
        auto* block = static_cast<uint8_t*>(AllocFixed(size, true));
        ASSERT_NE(block, nullptr) << size;
        // For size 0 the loop has no turns; what is checked then is that the pointer is not null
        // and can be freed.
        for (uint32_t i = 0; i < size; ++i)
            ASSERT_EQ(block[i], 0) << size;
        FreeFixed(block);
    }
    // Freeing null has to be harmless and leave the count of live blocks as it was, which TearDown
    // checks.
    FreeFixed(nullptr);
}

// Large blocks come back from the memory of blocks freed before (on Linux,
// freed large blocks wait for the next large allocation): a block asked for
// cleared is cleared whatever the memory held, a block is never smaller than
// asked for, and two live blocks never share bytes.
TEST_F(PlatformTest, LargeBlocksAskedForAgainAreWholeAndClearedWhenAskedTo) {
    struct Case {
        uint32_t freedSize, askedSize;
    };
    constexpr uint32_t MiB = 1u << 20;
    // The freed block is as large as the one asked for, larger, smaller, and three times as large.
    for (Case c : {Case{3 * MiB, 3 * MiB}, Case{5 * MiB, 3 * MiB}, Case{3 * MiB, 5 * MiB},
                   Case{9 * MiB, 3 * MiB}}) {
        SCOPED_TRACE(std::to_string(c.freedSize) + " freed, " + std::to_string(c.askedSize));
        for (bool movable : {false, true}) {
            auto* dirty = static_cast<uint8_t*>(AllocFixed(c.freedSize, false));
            ASSERT_NE(dirty, nullptr);
            // Any value but 0 would do: reused memory that was not cleared then shows up in the
            // count below.
            std::memset(dirty, 0xEE, c.freedSize);
            FreeFixed(dirty);
            MemoryHandle handle = movable ? AllocMovable(c.askedSize, true) : nullptr;
            auto* block = static_cast<uint8_t*>(movable ? LockMovable(handle)
                                                        : AllocFixed(c.askedSize, true));
            ASSERT_NE(block, nullptr) << movable;
            // Allocated and filled while block is alive and before block is examined, so bytes
            // shared by the two would be found as 0x11 in the count.
            auto* other = static_cast<uint8_t*>(AllocFixed(c.askedSize, false));
            ASSERT_NE(other, nullptr);
            std::memset(other, 0x11, c.askedSize);
            uint32_t nonZero = 0;
            // The bytes are summed up and asserted once, as the largest block here has 5242880 of
            // them.
            for (uint32_t i = 0; i < c.askedSize; ++i)
                nonZero += block[i] != 0;
            EXPECT_EQ(nonZero, 0u) << "movable " << movable;
            std::memset(block, 0x22, c.askedSize); // all of it is there
            FreeFixed(other);
            if (movable)
                FreeMovable(handle);
            else
                FreeFixed(block);
        }
    }
}

// A 32-bit Windows process has 2 GiB of address space: no block of more
// than that can be had, and the Linux backend refuses such blocks as well,
// so that a size wrapped by an archive fails the same way on both.
TEST_F(PlatformTest, BlocksLargerThanTwoGibibytesAreRefused) {
    // The first size is exactly 2 GiB, so the limit itself is refused already. 0xFFFFFFC6 is what
    // 0 - 58 wraps to in 32 bits.
    for (uint32_t size : {0x80000000u, 0xFFFFFFC6u, 0xFFFFFFFFu}) {
        EXPECT_EQ(AllocFixed(size, false), nullptr) << size;
        EXPECT_EQ(AllocMovable(size, true), nullptr) << size;
    }
}

// Adds a file of 64 known bytes to the counts of the base fixture. The folder is a member, so it
// outlives TearDown and its check for open files.
class PlatformFileTest : public PlatformTest {
protected:
    void SetUp() override {
        // The override replaces the base version, so without this call nothing is disarmed and the
        // baselines stay 0.
        PlatformTest::SetUp();
        for (int i = 0; i < 64; ++i)
            bytes_.push_back(uint8_t(i * 7));
        path_ = dir_.Write("sixty-four.bin", bytes_);
    }
    testing::TempDir dir_;
    std::vector<uint8_t> bytes_;
    std::string path_;
};

TEST_F(PlatformFileTest, SeeksAreAbsoluteAndReadsReportWhatTheyDelivered) {
    FileHandle file = OpenArchiveFile(path_.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(faults::OpenFiles(), filesBefore_ + 1);
    EXPECT_EQ(ArchiveFileSize(file), 64u);

    // Larger than the file, so that the read of the whole buffer asks for 80 bytes and gets 64.
    uint8_t buffer[80];
    EXPECT_EQ(SeekArchiveFile(file, 10), 10u);
    EXPECT_EQ(ReadArchiveFile(file, buffer, 5), 5u);
    EXPECT_EQ(0, std::memcmp(buffer, bytes_.data() + 10, 5));
    // Reading stopped at 15; a relative seek would end at 18.
    EXPECT_EQ(SeekArchiveFile(file, 3), 3u) << "from the start, not from where reading stopped";
    EXPECT_EQ(ReadArchiveFile(file, buffer, 1), 1u);
    EXPECT_EQ(buffer[0], bytes_[3]);
    EXPECT_EQ(SeekArchiveFile(file, 60), 60u);
    EXPECT_EQ(ReadArchiveFile(file, buffer, 10), 4u) << "only four bytes remain";
    EXPECT_EQ(SeekArchiveFile(file, 0), 0u);
    EXPECT_EQ(ReadArchiveFile(file, buffer, sizeof buffer), 64u);
    // The end of the file is a count of 0, not an error.
    EXPECT_EQ(ReadArchiveFile(file, buffer, 1), 0u) << "at the end";
    EXPECT_EQ(ReadArchiveFile(file, buffer, 0), 0u);

    // Opened while the first handle is still open, as sharing shows only then.
    FileHandle second = OpenArchiveFile(path_.c_str());
    EXPECT_NE(second, nullptr) << "opened shared for reading";
    CloseArchiveFile(second);
    CloseArchiveFile(file);
    CloseArchiveFile(nullptr);
}

// Each refusal is a null handle, so there is nothing to close. A handle opened on the way to a
// refusal and then forgotten would show in TearDown's file count.
TEST_F(PlatformFileTest, OnlyExistingFilesOpen) {
    EXPECT_EQ(OpenArchiveFile(dir_.PathOf("missing.bin").c_str()), nullptr);
    EXPECT_EQ(OpenArchiveFile(dir_.path().c_str()), nullptr) << "a folder is not an archive";
    EXPECT_EQ(OpenArchiveFile(""), nullptr);
    EXPECT_EQ(OpenArchiveFile(nullptr), nullptr);
}

// One fault to arm: the service, and which call of it fails, counted from 1.
struct FaultCase {
    Operation operation;
    uint32_t callNumber;
};

class PlatformFaultTest : public PlatformFileTest,
                          public ::testing::WithParamInterface<FaultCase> {};

// Runs every service twice, in a fixed order, and says which call failed.
TEST_P(PlatformFaultTest, TheArmedCallAloneFails) {
    const FaultCase c = GetParam();
    faults::Arm(c.operation, c.callNumber);
    int failedAt = 0;
    // Keeps the first failure as ten times the round plus the place of the service in it: 23 is
    // the open of the second round.
    auto note = [&](bool failed, int where) {
        if (failed && failedAt == 0)
            failedAt = where;
    };
    for (int round = 1; round <= 2; ++round) {
        MemoryHandle movable = AllocMovable(8, false);
        note(!movable, 10 * round + 1);
        // What depends on a failed call is skipped and not noted, so the failure is put down to
        // its cause and not to a follower.
        void* data = movable ? LockMovable(movable) : nullptr;
        note(movable && !data, 10 * round + 2);
        if (data)
            UnlockMovable(movable);
        FreeMovable(movable);
        FileHandle file = OpenArchiveFile(path_.c_str());
        note(!file, 10 * round + 3);
        if (file) {
            note(ArchiveFileSize(file) == InvalidFileSize, 10 * round + 4);
            note(SeekArchiveFile(file, 8) != 8, 10 * round + 5);
            uint8_t buffer[4];
            note(ReadArchiveFile(file, buffer, 4) != 4, 10 * round + 6);
        }
        CloseArchiveFile(file);
    }
    EXPECT_TRUE(faults::Fired());
    // Each service is called at most once a round, so call number and round agree. The places 1 to
    // 6 follow the values of Operation from 0: the second read gives 10 * 2 + 5 + 1 = 26. A
    // reordered enumeration needs the numbers above changed with it.
    EXPECT_EQ(failedAt, int(10 * c.callNumber + uint32_t(c.operation) + 1))
        << faults::OperationName(c.operation) << " #" << c.callNumber;
    // Open is the call to count, as no earlier failure skips it; a failed call counts too.
    EXPECT_EQ(faults::Calls(Operation::Open), 2u);
}

// Allocation, Lock and Open are armed in both rounds, since their failure changes which calls
// follow. The other three are armed once each.
INSTANTIATE_TEST_SUITE_P(
    EveryService, PlatformFaultTest,
    ::testing::Values(FaultCase{Operation::Allocation, 1}, FaultCase{Operation::Allocation, 2},
                      FaultCase{Operation::Lock, 1}, FaultCase{Operation::Lock, 2},
                      FaultCase{Operation::Open, 1}, FaultCase{Operation::Open, 2},
                      FaultCase{Operation::SizeQuery, 2}, FaultCase{Operation::Seek, 1},
                      FaultCase{Operation::Read, 2}));

// The file has room for both reads of 16, so its end cannot be what makes the first one short.
TEST_F(PlatformFileTest, AShortReadDeliversOneByteFewer) {
    FileHandle file = OpenArchiveFile(path_.c_str());
    ASSERT_NE(file, nullptr);
    uint8_t buffer[16];
    faults::Arm(Operation::Read, 1, faults::ReadFault::Short);
    EXPECT_EQ(ReadArchiveFile(file, buffer, 16), 15u);
    EXPECT_EQ(0, std::memcmp(buffer, bytes_.data(), 15));
    EXPECT_EQ(ReadArchiveFile(file, buffer, 16), 16u) << "only the armed read is short";
    CloseArchiveFile(file);
}

// Four threads add to a plain variable that only the lock protects. An increment lost to two
// threads being inside at once leaves the sum below 20000.
TEST(PlatformLock, KeepsThreadsOutOfEachOther) {
    static LockStorage lock;
    InitLock(lock);
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                EnterLock(lock);
                long seen = counter;
                // Giving way between the read and the write widens the gap: if two threads could
                // both see 7 here, both would write 8.
                std::this_thread::yield();
                counter = seen + 1;
                LeaveLock(lock);
                // Outside the lock, so that another thread has a chance to enter.
                if (i % 1000 == 0)
                    std::this_thread::yield();
            }
        });
    // The threads use the lock and the counter by reference, so all must have ended before the
    // lock is deleted and the sum read.
    for (std::thread& thread : threads)
        thread.join();
    DeleteLock(lock);
    EXPECT_EQ(counter, 4 * 5000);
}

} // namespace
} // namespace quorlend::platform
