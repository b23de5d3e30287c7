// Listings and extractions of BIN and VCT archives through the exports with
// every allocation, lock, open, size query, seek and read failing in turn: a
// failed allocation or lock comes back as "no memory", a failed file access as
// a read error, either as "unknown format" when it made a probe decline, with
// the host's variable untouched; a success delivers the right bytes; a call
// whose failure never came gives the clean result; nothing stays allocated or
// open.
#include "platform/FaultHooks.h"
#include "plugin/ModuleEntry.h"
#include "tests/formats/ExportCalls.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/DiffEncoder.h"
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

class FormatFaults : public ::testing::Test {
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

    ModuleSession session_;
    TempDir dir_;
    Bytes text_, diff_;
    std::string bin_, vct_, other_;
};

TEST_F(FormatFaults, Listings) {
    for (const std::string* path : {&bin_, &vct_}) {
        SCOPED_TRACE(*path);
        Listing clean = ListThroughExports(*path);
        ASSERT_EQ(clean.result, ResultOk);
        Sweep([&] { ASSERT_EQ(ListThroughExports(other_).result, ResultOk); },
              [&](const FailurePoint& point) {
                  bool fired = false;
                  Listing listing = ListThroughExports(*path, &fired);
                  if (!fired) {
                      EXPECT_EQ(listing.result, ResultOk) << "nothing failed";
                  } else if (listing.result != ResultOk) {
                      EXPECT_TRUE(IsCodeFor(point.operation, listing.result)) << listing.result;
                  }
                  if (listing.result == ResultOk) {
                      EXPECT_EQ(listing.records.size(), clean.records.size());
                      for (size_t k = 0; k < clean.records.size() && k < listing.records.size();
                           ++k)
                          EXPECT_TRUE(SameRecord(listing.records[k], clean.records[k]));
                  }
              });
    }
}

TEST_F(FormatFaults, Extractions) {
    for (const std::string* path : {&bin_, &vct_}) {
        Listing clean = ListThroughExports(*path);
        ASSERT_EQ(clean.result, ResultOk);
        for (size_t k = 0; k < clean.records.size(); ++k) {
            SCOPED_TRACE(*path + " member " + std::to_string(k));
            Extracted expected = ExtractThroughExports(*path, clean.records[k].position);
            ASSERT_EQ(expected.result, ResultOk);
            const bool picture = k == 1;
            if (picture) {
                ASSERT_EQ(expected.bytes->size(), 54u + 6 * 3 * 4);
            }
            Sweep([&] { ASSERT_EQ(ListThroughExports(*path).result, ResultOk); },
                  [&](const FailurePoint& point) {
                      bool fired = false;
                      Extracted got =
                          ExtractThroughExports(*path, clean.records[k].position, &fired);
                      if (!fired) {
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
