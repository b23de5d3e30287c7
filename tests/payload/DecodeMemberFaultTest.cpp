// DecodeMember with each allocation, lock, seek and read failing in turn:
// the code of the step that failed, the handle written only as promised,
// and nothing left allocated but the kept work areas.
#include "common/ArchiveFile.h"
#include "payload/LzwDecoder.h"
#include "payload/LzwPeek.h"
#include "payload/LzwWorkAreaKeep.h"
#include "platform/FaultHooks.h"
#include "plugin/Settings.h"
#include "tests/payload/DecodeHelpers.h"
#include "tests/support/DiffEncoder.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/HostBlocks.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/SampleData.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

namespace {

using namespace quorlend;
using namespace quorlend::testing;
namespace faults = quorlend::platform::faults;
using faults::Operation;

struct Member {
    Bytes decoded; // before any conversion
    bool diff;
};

Member TextMember() {
    Bytes text = EnglishLikeText(5000);
    return {text, false};
}

Member DiffMember() {
    DiffImage image;
    image.width = 5;
    image.height = 3;
    image.bitCount = 32;
    image.pixels.assign(5 * 3 * 4, 0x42);
    image.present.assign(15, true);
    image.present[3] = false;
    return {EncodeDiff(image), true};
}

// What a failure of the n-th call of op must give.
struct Expectation {
    Result result;
    bool rawBytes; // ResultOk with the decoded bytes unconverted
};

// areasKept: the two work areas come from their keep, not from allocations.
Expectation Expected(Operation op, uint32_t n, bool diff, bool areasKept) {
    const uint32_t workAreas = areasKept ? 0 : 2;
    switch (op) {
    case Operation::Allocation: // stored bytes, dictionary, stack, output, BMP
        if (n <= 1 + workAreas)
            return {ResultNoMemory, false};
        if (n == 2 + workAreas)
            return {ResultUnknownFormat, false};
        return {ResultOk, diff};
    case Operation::Lock: // output, BMP
        if (n == 1)
            return {ResultUnknownFormat, false};
        return {ResultOk, diff};
    default:
        return {ResultReadError, false};
    }
}

// Without the module attached every decode allocates its work areas and
// releases them; with it (areasKept) they come from the keep, which a
// decode primes, and go back there on every way out.
TEST(DecodeMemberFaults, EachStepFailsWithItsCode) {
    for (bool areasKept : {false, true})
        for (const Member& member : {TextMember(), DiffMember()}) {
            SCOPED_TRACE(areasKept ? "work areas kept" : "work areas allocated");
            Bytes stored = LzwEncode(member.decoded);
            Bytes file(3, 0);
            file.insert(file.end(), stored.begin(), stored.end());
            TempDir dir;
            ArchiveFile archive;
            ASSERT_EQ(archive.Open(dir.Write("m.bin", file).c_str()), ResultOk);
            const int32_t blocksUnkept = faults::LiveBlocks();
            if (areasKept) {
                KeepLzwWorkAreas();
                platform::MemoryHandle primed = nullptr;
                ASSERT_EQ(DecodeMember(archive, 3, uint32_t(stored.size()), &primed, 1,
                                       DecodingContext{DefaultBackgroundColor}),
                          ResultOk);
                TakeBlock(primed);
                ASSERT_EQ(faults::LiveBlocks(), blocksUnkept + 2) << "the two areas kept";
            }
            const int32_t blocksBefore = faults::LiveBlocks();
            const int32_t filesBefore = faults::OpenFiles();

            SweepFaults(
                {AllocationFails, LockFails, SeekFails, ReadFails, ReadCutShort}, [] {},
                [&](const FailurePoint& point) {
                    SCOPED_TRACE(std::string(Describe(point)) + (member.diff ? " (DIFF)" : ""));
                    auto sentinel = reinterpret_cast<platform::MemoryHandle>(0x5);
                    platform::MemoryHandle handle = sentinel;
                    Result result = DecodeMember(archive, 3, uint32_t(stored.size()), &handle,
                                                 uint32_t(member.decoded.size()),
                                                 DecodingContext{DefaultBackgroundColor});
                    if (!StopFault()) {
                        ASSERT_EQ(result, ResultOk);
                        TakeBlock(handle);
                        return;
                    }
                    Expectation expected =
                        Expected(point.operation, point.call, member.diff, areasKept);
                    ASSERT_EQ(result, expected.result);
                    if (result == ResultOk) {
                        Bytes delivered = TakeBlock(handle);
                        if (expected.rawBytes) {
                            EXPECT_EQ(delivered, member.decoded);
                        }
                    } else if (result == ResultUnknownFormat) {
                        EXPECT_EQ(handle, nullptr);
                    } else {
                        EXPECT_EQ(handle, sentinel);
                    }
                    EXPECT_EQ(faults::LiveBlocks(), blocksBefore);
                    EXPECT_EQ(faults::OpenFiles(), filesBefore);
                });
            ReleaseKeptLzwWorkAreas();
            EXPECT_EQ(faults::LiveBlocks(), blocksUnkept);
        }
}

// A decode takes the kept areas instead of allocating, and after the module's
// detach the keep holds nothing and decodes keep nothing.
TEST(DecodeMemberFaults, KeptWorkAreasAreTakenAgainAndReleasedAtDetach) {
    Bytes stored = LzwEncode(EnglishLikeText(5000));
    Bytes file(3, 0);
    file.insert(file.end(), stored.begin(), stored.end());
    TempDir dir;
    ArchiveFile archive;
    ASSERT_EQ(archive.Open(dir.Write("m.bin", file).c_str()), ResultOk);
    auto decode = [&] {
        platform::MemoryHandle handle = nullptr;
        faults::Disarm(); // counts from here
        EXPECT_EQ(DecodeMember(archive, 3, uint32_t(stored.size()), &handle, 5000,
                               DecodingContext{DefaultBackgroundColor}),
                  ResultOk);
        TakeBlock(handle);
        return faults::Calls(Operation::Allocation);
    };
    const int32_t blocks = faults::LiveBlocks();
    KeepLzwWorkAreas();
    EXPECT_EQ(decode(), 4u) << "stored bytes, dictionary, stack, output";
    EXPECT_EQ(faults::LiveBlocks(), blocks + 2);
    EXPECT_EQ(decode(), 2u) << "stored bytes, output";
    EXPECT_EQ(faults::LiveBlocks(), blocks + 2);
    ReleaseKeptLzwWorkAreas();
    EXPECT_EQ(faults::LiveBlocks(), blocks);
    EXPECT_EQ(decode(), 4u);
    EXPECT_EQ(faults::LiveBlocks(), blocks);
}

TEST(DecodeMemberFaults, PeekNeedsNoMemoryAndReportsReads) {
    Bytes stored = LzwEncode(EnglishLikeText(5000));
    Bytes file(3, 0);
    file.insert(file.end(), stored.begin(), stored.end());
    TempDir dir;
    ArchiveFile archive;
    ASSERT_EQ(archive.Open(dir.Write("m.bin", file).c_str()), ResultOk);
    faults::Arm(Operation::Allocation, 1);
    EXPECT_EQ(PeekThroughFile(stored, 32).result, ResultOk);
    faults::Disarm();
    SweepFaults(
        {SeekFails, ReadCutShort}, [] {},
        [&](const FailurePoint&) {
            uint8_t out[32];
            uint32_t size = 77;
            Result result = PeekMember(archive, 3, uint32_t(stored.size()), 32, out, size);
            if (!StopFault()) {
                EXPECT_EQ(result, ResultOk);
                return;
            }
            EXPECT_EQ(result, ResultReadError);
            EXPECT_EQ(size, 77u);
        });
}

} // namespace
