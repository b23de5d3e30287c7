// Listings and extractions of BIN and VCT archives through the exports with
// every allocation, lock, open, size query, seek, read and identity query
// failing in turn. Each failure point gives one code, fixed by where the
// failure falls: a call served from the cache runs no probe; a call that
// loads the index runs the probe chain once, where a probe that fails only
// moves the chain on and the archive's own probe failing leaves the file of
// no kind ("unknown format"); every later step gives its own code, "no
// memory" or a read error. The host's variable stays untouched on failure; a
// success delivers the right bytes; nothing stays allocated or open.
#include "formats/ArchiveKinds.h"
#include "platform/FaultHooks.h"
#include "plugin/ModuleEntry.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/CallSteps.h"
#include "tests/support/DiffEncoder.h"
#include "tests/support/DirectHost.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/SampleData.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace {

using namespace quorlend;
using namespace quorlend::testing;
namespace faults = quorlend::platform::faults;
using faults::Operation;

CallCounts Total(const std::vector<Step>& steps) {
    CallCounts total{};
    for (const Step& step : steps)
        total = Plus(total, step.calls);
    return total;
}

CallCounts MemoryCalls(uint32_t allocations, uint32_t locks) {
    CallCounts calls{};
    calls[uint32_t(Operation::Allocation)] = allocations;
    calls[uint32_t(Operation::Lock)] = locks;
    return calls;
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
    // `prepare` runs unarmed before each. Nothing may be left behind, and
    // every call that the clean run made (`cleanCalls`) must have been failed.
    void Sweep(const std::function<void()>& prepare,
               const std::function<void(const FailurePoint&)>& call, const CallCounts& cleanCalls) {
        const int32_t blocks = faults::LiveBlocks();
        const int32_t files = faults::OpenFiles();
        const uint32_t points = SweepFailurePoints(prepare, [&](const FailurePoint& point) {
            SCOPED_TRACE(Describe(point));
            call(point);
            EXPECT_EQ(faults::LiveBlocks(), blocks);
            EXPECT_EQ(faults::OpenFiles(), files);
        });
        uint32_t made = 0;
        for (const FaultKind& kind : EveryFault())
            made += cleanCalls[uint32_t(kind.operation)];
        EXPECT_EQ(points, made);
    }

    const ArchiveKindInfo& KindOf(const std::string& path) const {
        return path == bin_ ? RowOf<BinKind>() : RowOf<VctKind>();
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

// With another archive cached: the load's identity query, the load's chain,
// then the table, the index case and the listing block.
TEST_F(FormatFaults, Listings) {
    for (const std::string* path : {&bin_, &vct_}) {
        SCOPED_TRACE(*path);
        const auto prepare = [&] { ASSERT_EQ(host_.List(other_).result, ResultOk); };
        prepare();
        faults::Disarm(); // counts only the call
        const HostListing clean = host_.List(*path);
        ASSERT_EQ(clean.result, ResultOk);
        const CallCounts cleanCalls = LastDirectCall().calls;

        std::vector<Step> steps = {{"the load's identity query", OneCall(Operation::Identity),
                                    ResultReadError, ResultReadError, false}};
        for (const Step& step : ProbeChainSteps(*path, KindOf(*path)))
            steps.push_back(step);
        steps.push_back({"the index and the listing", Minus(cleanCalls, Total(steps)),
                         ResultNoMemory, ResultReadError, true});

        Sweep(
            prepare,
            [&](const FailurePoint& point) {
                const HostListing listing = host_.List(*path);
                const Expectation expected = Expect(steps, point);
                ExpectSoundListing(listing);
                EXPECT_EQ(listing.result, expected.result) << expected.where;
                if (listing.result == ResultOk) {
                    EXPECT_EQ(listing.records, clean.records) << expected.where;
                }
            },
            cleanCalls);
    }
}

// With the archive cached: the cache check's identity query (a failed one
// only loads the index again), no probe, the archive's open, seek and read,
// then the member's blocks: its stored bytes and the decoder's work areas
// ("no memory"), its decoded
// bytes (no output: "unknown format") and, for a DIFF picture, the BMP
// block, without which the decoded bytes are delivered as they are.
TEST_F(FormatFaults, Extractions) {
    for (const std::string* path : {&bin_, &vct_}) {
        const HostListing clean = host_.List(*path);
        ASSERT_EQ(clean.result, ResultOk);
        for (size_t k = 0; k < clean.records.size(); ++k) {
            SCOPED_TRACE(*path + " member " + std::to_string(k));
            const uint32_t position = clean.records[k].position;
            const auto prepare = [&] { ASSERT_EQ(host_.List(*path).result, ResultOk); };
            prepare();
            faults::Disarm(); // counts only the call
            const HostMember expected = host_.Extract(*path, position);
            ASSERT_EQ(expected.result, ResultOk);
            // Counted again: the first decode may have made the work areas
            // that later ones find kept.
            prepare();
            faults::Disarm();
            ASSERT_EQ(host_.Extract(*path, position).bytes, expected.bytes);
            const CallCounts cleanCalls = LastDirectCall().calls;
            const bool picture = k == 1;
            if (picture) {
                ASSERT_EQ(expected.bytes.size(), 54u + 6 * 3 * 4);
            }

            std::vector<Step> steps = {{"the cache check's identity query",
                                        OneCall(Operation::Identity), ResultOk, ResultOk, true}};
            // Every allocation before the output's is the stored bytes' or a
            // work area's.
            const CallCounts rest = Minus(cleanCalls, Total(steps));
            const uint32_t outputBlocks = picture ? 2 : 1;
            const uint32_t inputBlocks = rest[uint32_t(Operation::Allocation)] - outputBlocks;
            EXPECT_EQ(rest[uint32_t(Operation::Lock)], outputBlocks);
            const CallCounts fileAccess =
                Minus(rest, MemoryCalls(inputBlocks + outputBlocks, outputBlocks));
            steps.push_back(
                {"the archive's open, seek and read", fileAccess, ResultOk, ResultReadError, true});
            steps.push_back({"the stored bytes and the work areas", MemoryCalls(inputBlocks, 0),
                             ResultNoMemory, ResultNoMemory, true});
            steps.push_back({"the decoded block", MemoryCalls(1, 1), ResultUnknownFormat,
                             ResultUnknownFormat, true});
            size_t bmpStep = SIZE_MAX;
            if (picture) {
                bmpStep = steps.size();
                steps.push_back({"the BMP block", MemoryCalls(1, 1), ResultOk, ResultOk, true});
            }

            Sweep(
                prepare,
                [&](const FailurePoint& point) {
                    const HostMember got = host_.Extract(*path, position);
                    const Expectation want = Expect(steps, point);
                    ExpectSoundMember(got);
                    EXPECT_EQ(got.result, want.result) << want.where;
                    if (got.result == ResultOk) {
                        EXPECT_EQ(got.bytes, want.step == bmpStep ? diff_ : expected.bytes)
                            << want.where;
                    }
                },
                cleanCalls);
        }
    }
}

} // namespace
