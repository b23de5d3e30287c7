// Listings and extractions of BIN and VCT archives through the exports with
// every allocation, lock, open, size query, seek and read failing in turn: a
// failed allocation or lock comes back as "no memory", a failed file access as
// a read error, either as "unknown format" when it made a probe decline, with
// the host's variable untouched; a success delivers the right bytes; a call
// whose failure never came gives the clean result; nothing stays allocated or
// open.
#include "platform/FaultHooks.h"
#include "plugin/ModuleEntry.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/DiffEncoder.h"
#include "tests/support/DirectHost.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/SampleData.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace quorlend;
using namespace quorlend::testing;
namespace faults = quorlend::platform::faults;
using faults::Operation;

// The codes a call may give when `operation` failed in it. A probe that
// cannot read declines, and the chain then finds no kind.
bool IsCodeFor(Operation operation, Result result) {
    const bool memory = operation == Operation::Allocation || operation == Operation::Lock;
    return result == ResultUnknownFormat || result == (memory ? ResultNoMemory : ResultReadError);
}

DiffImage SmallImage() {
    DiffImage image;
    image.width = 6;
    image.height = 3;
    image.bitCount = 32;
    image.pixels.assign(6 * 3 * 4, 0x64);
    image.present.assign(18, true);
    image.present[7] = false;
    return image;
}

class FormatFaults : public HostTest {
protected:
    void SetUp() override {
        text_ = EnglishLikeText(6000);
        diff_ = EncodeDiff(SmallImage());
        LzwEncodeOptions acp;
        acp.acpForm = true;
        bin_ = dir_.Write("a.bin", WriteBinArchive({{"text", LzwEncode(text_, acp)},
                                                    {"picture", LzwEncode(diff_, acp)}}));
        vct_ = dir_.Write("a.vct", WriteVctArchive({{"TEXT", "TXT", LzwEncode(text_)},
                                                    {"PICTURE", "BMP", LzwEncode(diff_)}}));
        other_ = dir_.Write("other.vct", WriteVctArchive({{"X", "", LzwEncode({'x'})}}));
    }

    // Runs `call` with each platform call failing in turn (the shared sweep);
    // `prepare` runs unarmed before each. Nothing may be left behind.
    void Sweep(const std::function<void()>& prepare,
               const std::function<void(const FailurePoint&)>& call) {
        const int32_t blocks = faults::LiveBlocks();
        const int32_t files = faults::OpenFiles();
        const uint32_t points = SweepFailurePoints(prepare, [&](const FailurePoint& point) {
            SCOPED_TRACE(Describe(point));
            call(point);
            EXPECT_EQ(faults::LiveBlocks(), blocks);
            EXPECT_EQ(faults::OpenFiles(), files);
        });
        EXPECT_GT(points, 10u);
    }

    Bytes text_, diff_;
    std::string bin_, vct_, other_;
};

// The listing block as the host must get it, with every broken promise a
// test failure.
void ExpectSoundListing(const HostListing& listing) {
    if (listing.result != ResultOk) {
        EXPECT_TRUE(listing.handleUntouched) << "a failure wrote the host's variable";
        return;
    }
    EXPECT_EQ(listing.lockCount, 0u) << "handed over locked";
    EXPECT_TRUE(listing.WellFormed()) << "a block of " << listing.blockSize << " bytes for "
                                      << listing.records.size() << " records";
}

void ExpectSoundMember(const HostMember& member) {
    if (member.result != ResultOk) {
        EXPECT_TRUE(member.handleUntouched) << "a failure wrote the host's variable";
        return;
    }
    EXPECT_EQ(member.lockCount, 0u) << "handed over locked";
}

TEST_F(FormatFaults, Listings) {
    for (const std::string* path : {&bin_, &vct_}) {
        SCOPED_TRACE(*path);
        const HostListing clean = host_.List(*path);
        ASSERT_EQ(clean.result, ResultOk);
        Sweep([&] { ASSERT_EQ(host_.List(other_).result, ResultOk); },
              [&](const FailurePoint& point) {
                  const HostListing listing = host_.List(*path);
                  ExpectSoundListing(listing);
                  if (!LastDirectCall().fired) {
                      EXPECT_EQ(listing.result, ResultOk) << "nothing failed";
                  } else if (listing.result != ResultOk) {
                      EXPECT_TRUE(IsCodeFor(point.operation, listing.result)) << listing.result;
                  }
                  if (listing.result == ResultOk) {
                      EXPECT_EQ(listing.records, clean.records);
                  }
              });
    }
}

TEST_F(FormatFaults, Extractions) {
    for (const std::string* path : {&bin_, &vct_}) {
        const HostListing clean = host_.List(*path);
        ASSERT_EQ(clean.result, ResultOk);
        for (size_t k = 0; k < clean.records.size(); ++k) {
            SCOPED_TRACE(*path + " member " + std::to_string(k));
            const HostMember expected = host_.Extract(*path, clean.records[k].position);
            ASSERT_EQ(expected.result, ResultOk);
            const bool picture = k == 1;
            if (picture) {
                ASSERT_EQ(expected.bytes.size(), 54u + 6 * 3 * 4);
            }
            Sweep([&] { ASSERT_EQ(host_.List(*path).result, ResultOk); },
                  [&](const FailurePoint& point) {
                      const HostMember got = host_.Extract(*path, clean.records[k].position);
                      ExpectSoundMember(got);
                      if (!LastDirectCall().fired) {
                          EXPECT_EQ(got.result, ResultOk) << "nothing failed";
                          EXPECT_EQ(got.bytes, expected.bytes);
                      } else if (got.result != ResultOk) {
                          EXPECT_TRUE(IsCodeFor(point.operation, got.result)) << got.result;
                      } else if (!(picture && got.bytes == diff_)) {
                          // (A DIFF conversion that cannot get its block
                          // delivers the decoded bytes.)
                          EXPECT_EQ(got.bytes, expected.bytes);
                      }
                  });
        }
    }
}

} // namespace
