// DecodeMember with each allocation, lock, seek and read failing in turn:
// the code of the step that failed, the handle written only as promised,
// and nothing left allocated.
#include "common/ArchiveFile.h"
#include "payload/LzwDecoder.h"
#include "payload/LzwPeek.h"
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

Expectation Expected(Operation op, uint32_t n, bool diff) {
    switch (op) {
    case Operation::Allocation: // stored bytes, dictionary, stack, output, BMP
        if (n <= 3)
            return {ResultNoMemory, false};
        if (n == 4)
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

TEST(DecodeMemberFaults, EachStepFailsWithItsCode) {
    for (const Member& member : {TextMember(), DiffMember()}) {
        Bytes stored = LzwEncode(member.decoded);
        Bytes file(3, 0);
        file.insert(file.end(), stored.begin(), stored.end());
        TempDir dir;
        ArchiveFile archive;
        ASSERT_EQ(archive.Open(dir.Write("m.bin", file).c_str()), ResultOk);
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
                Expectation expected = Expected(point.operation, point.call, member.diff);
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
    }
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
