// Every host call on a representative archive of each kind, with each
// allocation, lock, open, size query, seek and read failing in turn (and each
// read also coming up one byte short). For every single failure point: the
// result is a code allowed for the step that failed, the host's output is
// untouched, the cache holds what the rules say, and nothing is left alive.
#include "platform/FaultHooks.h"
#include "plugin/ArchiveCache.h"
#include "plugin/ModuleEntry.h"
#include "tests/hardening/HostCalls.h"
#include "tests/hardening/RepresentativeArchives.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace quorlend::hardening {
namespace {

namespace faults = platform::faults;
using faults::Operation;
using faults::ReadFault;

struct FaultKind {
    Operation operation;
    ReadFault readFault;
    const char* name;
};

constexpr FaultKind FaultKinds[] = {
    {Operation::Allocation, ReadFault::Fail, "allocation"},
    {Operation::Lock, ReadFault::Fail, "lock"},
    {Operation::Open, ReadFault::Fail, "open"},
    {Operation::SizeQuery, ReadFault::Fail, "size query"},
    {Operation::Seek, ReadFault::Fail, "seek"},
    {Operation::Read, ReadFault::Fail, "read"},
    {Operation::Read, ReadFault::Short, "short read"},
};
constexpr size_t FaultKindCount = sizeof FaultKinds / sizeof FaultKinds[0];

// The code of the step that failed: memory steps report ResultNoMemory, file
// steps ResultReadError.
int CodeOf(const FaultKind& fault) {
    return fault.operation == Operation::Allocation || fault.operation == Operation::Lock
               ? ResultNoMemory
               : ResultReadError;
}

bool StartsWith(const std::vector<uint8_t>& bytes, const char* prefix) {
    const size_t length = std::strlen(prefix);
    return bytes.size() >= length && std::memcmp(bytes.data(), prefix, length) == 0;
}

enum class CacheHolds { Previous, Target };

using CallCounts = std::array<uint32_t, faults::OperationCount>;

struct Trial {
    HostOutcome outcome;
    bool fired = false;
    CallCounts calls{};
    CacheSnapshot cache{};
};

struct Paths {
    std::string previous;
    std::string target;
};

// One call in a freshly attached module whose cache holds `holds`, with the
// failure armed around the call alone (or nothing armed).
Trial RunTrial(const HostCall& call, const Paths& paths, CacheHolds holds, const FaultKind* fault,
               uint32_t callNumber) {
    Trial trial;
    ModuleSession module;
    EXPECT_EQ(PrimeCache(paths.previous), 0);
    if (holds == CacheHolds::Target) {
        EXPECT_EQ(PrimeCache(paths.target), 0);
    }
    if (fault)
        faults::Arm(fault->operation, callNumber, fault->readFault);
    else
        faults::Disarm();
    RawOutcome raw = Perform(call, paths.target);
    trial.fired = faults::Fired();
    for (uint32_t op = 0; op < faults::OperationCount; ++op)
        trial.calls[op] = faults::Calls(Operation(op));
    faults::Disarm();
    trial.outcome = Collect(call, raw);
    trial.cache = SnapshotArchiveCache();
    return trial;
}

// Where the n-th call of an operation falls within a host call: in the probe
// chain of the entry point, in the probes of the index load, in the rest of
// the index load, or in the call's own steps.
enum class Region { Probe, LoadProbe, Load, Step };

const char* RegionName(Region region) {
    switch (region) {
    case Region::Probe:
        return "probe chain";
    case Region::LoadProbe:
        return "index load (probes)";
    case Region::Load:
        return "index load";
    case Region::Step:
        return "call's own steps";
    }
    return "?";
}

class FaultSweep : public ::testing::TestWithParam<RepresentativeArchive> {
protected:
    void SetUp() override {
        baseBlocks_ = faults::LiveBlocks();
        baseFiles_ = faults::OpenFiles();
        const RepresentativeArchive& archive = GetParam();
        paths_.previous = dir_.Write(PreviousArchive().fileName, PreviousArchive().bytes);
        paths_.target = dir_.Write(archive.fileName, archive.bytes);
    }

    bool CacheIs(const CacheSnapshot& cache, const std::string& path) const {
        return std::strcmp(cache.path, path.c_str()) == 0;
    }

    void ExpectNothingAlive(const std::string& where) {
        EXPECT_EQ(faults::LiveBlocks(), baseBlocks_) << "blocks left alive after " << where;
        EXPECT_EQ(faults::OpenFiles(), baseFiles_) << "files left open after " << where;
    }

    // Sweeps one failure kind over every call number of one host call.
    // Returns how many failure points fired.
    uint32_t Sweep(const HostCall& call, CacheHolds holds, const FaultKind& fault) {
        const Operation op = fault.operation;
        uint32_t probeCalls = 0;
        {
            ModuleSession module;
            faults::Disarm();
            (void)PerformAndCollect({CallKind::IsSupported, "", 0}, paths_.target);
            probeCalls = faults::Calls(op);
        }

        Trial reference = RunTrial(call, paths_, holds, nullptr, 0);
        Trial warm = RunTrial(call, paths_, CacheHolds::Target, nullptr, 0);
        const uint32_t total = reference.calls[uint32_t(op)];
        const uint32_t loadCalls =
            holds == CacheHolds::Previous && call.kind != CallKind::IsSupported
                ? total - warm.calls[uint32_t(op)]
                : 0;
        const std::string& stateCache =
            holds == CacheHolds::Target ? paths_.target : paths_.previous;

        uint32_t fired = 0;
        for (uint32_t n = 1;; ++n) {
            const Region region = n <= probeCalls ? Region::Probe
                                  : n <= probeCalls + loadCalls
                                      ? (n <= 2 * probeCalls ? Region::LoadProbe : Region::Load)
                                      : Region::Step;
            const std::string where = call.Describe() + " with the cache holding " +
                                      (holds == CacheHolds::Target ? "it" : "another archive") +
                                      ", " + fault.name + " " + std::to_string(n) + " of " +
                                      std::to_string(total) + " failing (" + RegionName(region) +
                                      ")";
            SCOPED_TRACE(where);
            Trial trial = RunTrial(call, paths_, holds, &fault, n);
            ExpectNothingAlive(where);
            if (!trial.fired) {
                EXPECT_EQ(n, total + 1) << "the sweep ended before every call was failed";
                return fired;
            }
            ++fired;
            Check(call, holds, fault, region, reference, trial, stateCache);
            if (::testing::Test::HasFailure())
                return fired; // one report per failure kind is enough to go on
        }
    }

    void Check(const HostCall& call, CacheHolds holds, const FaultKind& fault, Region region,
               const Trial& reference, const Trial& trial, const std::string& stateCache) {
        const HostOutcome& got = trial.outcome;
        if (call.kind == CallKind::IsSupported) {
            EXPECT_TRUE(got.result == 0 || got.result == 1)
                << "IsSupported answered " << got.result;
            EXPECT_TRUE(CacheIs(trial.cache, stateCache)) << "IsSupported changed the cache";
            return;
        }
        EXPECT_TRUE(got.result == ResultOk || got.result == ResultUnknownFormat ||
                    got.result == ResultNoMemory || got.result == ResultReadError)
            << "result " << got.result;
        const bool memoryFault = CodeOf(fault) == ResultNoMemory;
        const bool lzw = GetParam().lzwMembers;
        if (got.result == ResultOk) {
            // A failure the call got over must not change what it delivers,
            // except the one the LZW decoder is made to get over: a DIFF
            // image whose BMP block cannot be had comes out unconverted.
            EXPECT_EQ(reference.outcome.result, ResultOk) << "succeeded where it cannot";
            if (got.output != reference.outcome.output) {
                const bool unconvertedDiff = lzw && memoryFault && region == Region::Step &&
                                             call.kind == CallKind::Extract &&
                                             StartsWith(reference.outcome.output, "BM") &&
                                             StartsWith(got.output, "DIFF");
                EXPECT_TRUE(unconvertedDiff) << "delivered other bytes";
            }
            EXPECT_TRUE(got.unlocked) << "block handed over locked";
            EXPECT_TRUE(CacheIs(trial.cache, paths_.target)) << "succeeded without caching it";
            return;
        }
        EXPECT_TRUE(got.outputUntouched) << "the host's output was written on a failure";
        const int code = CodeOf(fault);
        // The LZW decoder reports an output block it cannot have as
        // ResultUnknownFormat, in the listing's peek and in extraction alike.
        const bool decoderOutputLost = lzw && memoryFault && got.result == ResultUnknownFormat;
        switch (region) {
        case Region::Probe:
            // A probe that cannot read declines; the chain may still find the
            // kind through a later probe and go on as without the failure.
            EXPECT_TRUE(got.result == ResultUnknownFormat || got.result == reference.outcome.result)
                << "result " << got.result;
            EXPECT_TRUE(CacheIs(trial.cache, stateCache) || CacheIs(trial.cache, paths_.target));
            break;
        case Region::LoadProbe:
            // A failing probe declines. When it is one that would have declined
            // anyway, the load goes on and the call ends as without the
            // failure; otherwise the load answers with the last probe's code.
            if (CacheIs(trial.cache, paths_.target)) {
                EXPECT_EQ(got.result, reference.outcome.result);
            } else {
                EXPECT_TRUE(got.result == ResultUnknownFormat || got.result == code)
                    << "result " << got.result;
                EXPECT_TRUE(CacheIs(trial.cache, paths_.previous))
                    << "the cache holds neither archive";
            }
            break;
        case Region::Load:
            EXPECT_TRUE(got.result == code || decoderOutputLost) << "result " << got.result;
            EXPECT_TRUE(CacheIs(trial.cache, paths_.previous)) << "a failed load changed the cache";
            break;
        case Region::Step:
            EXPECT_TRUE(got.result == code || got.result == reference.outcome.result ||
                        decoderOutputLost)
                << "result " << got.result;
            EXPECT_TRUE(CacheIs(trial.cache, paths_.target))
                << "a load that succeeded was not kept";
            break;
        }
        (void)holds;
    }

    testing::TempDir dir_;
    Paths paths_;
    int32_t baseBlocks_ = 0;
    int32_t baseFiles_ = 0;
};

TEST_P(FaultSweep, EveryFailurePointOfEveryHostCall) {
    std::vector<HostCall> calls;
    {
        ModuleSession module;
        calls = HostCallsFor(paths_.target);
    }
    ASSERT_GT(calls.size(), 2u) << "the representative archive lists no members";

    uint32_t perKind[FaultKindCount] = {};
    uint32_t all = 0;
    for (const HostCall& call : calls)
        for (CacheHolds holds : {CacheHolds::Previous, CacheHolds::Target})
            for (size_t f = 0; f < FaultKindCount; ++f) {
                uint32_t fired = Sweep(call, holds, FaultKinds[f]);
                perKind[f] += fired;
                all += fired;
            }
    ExpectNothingAlive("the sweep");

    std::printf("[ sweep    ] %s: %u failure points over %zu host calls (", GetParam().kind.c_str(),
                all, calls.size());
    for (size_t f = 0; f < FaultKindCount; ++f)
        std::printf("%s%s %u", f ? ", " : "", FaultKinds[f].name, perKind[f]);
    std::printf(")\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultSweep, ::testing::ValuesIn(RepresentativeArchives()),
                         [](const ::testing::TestParamInfo<RepresentativeArchive>& info) {
                             return info.param.kind;
                         });

} // namespace
} // namespace quorlend::hardening
