// Every host call on a representative archive of each kind, with each
// allocation, lock, open, size query, seek and read failing in turn (and each
// read also coming up one byte short). For every single failure point: the
// result is a code allowed for the step that failed, the host's output is
// untouched, the cache holds what the rules say, and nothing is left alive.
#include "tests/support/FaultSweep.h"
#include "platform/FaultHooks.h"
#include "plugin/ArchiveCache.h"
#include "plugin/ModuleEntry.h"
#include "tests/hardening/HostCallSequence.h"
#include "tests/hardening/RepresentativeArchives.h"
#include "tests/support/DirectHost.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>

namespace quorlend::hardening {
namespace {

namespace faults = platform::faults;
using faults::Operation;
using faults::ReadFault;

using testing::CodeOf;
using testing::FailurePoint;
using testing::FaultKind;
using testing::HostCallFaults;

const char* NameOf(const FaultKind& fault) {
    return fault.readFault == ReadFault::Short ? "short read"
                                               : faults::OperationName(fault.operation);
}

bool StartsWith(const std::vector<uint8_t>& bytes, const char* prefix) {
    const size_t length = std::strlen(prefix);
    return bytes.size() >= length && std::memcmp(bytes.data(), prefix, length) == 0;
}

enum class CacheHolds { Previous, Target };

struct Trial {
    HostOutcome outcome;
    bool fired = false;
    testing::CallCounts calls{};
    CacheSnapshot cache{};
};

struct Paths {
    std::string previous;
    std::string target;
};

// A freshly attached module whose cache holds `holds`, for one call.
void Prepare(std::optional<ModuleSession>& module, const Paths& paths, CacheHolds holds) {
    module.emplace();
    EXPECT_EQ(PrimeCache(testing::TheHost(), paths.previous), 0);
    if (holds == CacheHolds::Target) {
        EXPECT_EQ(PrimeCache(testing::TheHost(), paths.target), 0);
    }
}

// The call, with whatever failure is armed around the module's part of it
// alone (the direct host stops it as the module returns); then the module
// is detached.
Trial Attempt(std::optional<ModuleSession>& module, const HostCall& call, const Paths& paths) {
    Trial trial;
    trial.outcome = Perform(testing::TheHost(), call, paths.target);
    trial.fired = testing::LastDirectCall().fired;
    trial.calls = testing::LastDirectCall().calls;
    trial.cache = SnapshotArchiveCache();
    module.reset();
    return trial;
}

// One call with nothing armed.
Trial RunTrial(const HostCall& call, const Paths& paths, CacheHolds holds) {
    std::optional<ModuleSession> module;
    Prepare(module, paths, holds);
    faults::Disarm();
    return Attempt(module, call, paths);
}

// Where the n-th call of an operation falls within a host call: in the probe
// chain of IsSupported, in the probes of an archive call's index load (the
// archive calls probe only there), in the rest of the index load, or in the
// call's own steps.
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
            (void)Perform(testing::TheHost(), {CallKind::IsSupported, "", 0}, paths_.target);
            probeCalls = testing::LastDirectCall().calls[uint32_t(op)];
        }

        Trial reference = RunTrial(call, paths_, holds);
        Trial warm = RunTrial(call, paths_, CacheHolds::Target);
        const uint32_t total = reference.calls[uint32_t(op)];
        const uint32_t loadCalls =
            holds == CacheHolds::Previous && call.kind != CallKind::IsSupported
                ? total - warm.calls[uint32_t(op)]
                : 0;
        const std::string& stateCache =
            holds == CacheHolds::Target ? paths_.target : paths_.previous;

        std::optional<ModuleSession> module;
        const testing::SweepCounts counts = testing::SweepFaults(
            {fault}, [&] { Prepare(module, paths_, holds); },
            [&](const FailurePoint& point) {
                const uint32_t n = point.call;
                const Region region = call.kind == CallKind::IsSupported ? Region::Probe
                                      : n <= loadCalls
                                          ? (n <= probeCalls ? Region::LoadProbe : Region::Load)
                                          : Region::Step;
                const std::string where = call.Describe() + " with the cache holding " +
                                          (holds == CacheHolds::Target ? "it" : "another archive") +
                                          ", " + NameOf(fault) + " " + std::to_string(n) + " of " +
                                          std::to_string(total) + " failing (" +
                                          RegionName(region) + ")";
                SCOPED_TRACE(where);
                Trial trial = Attempt(module, call, paths_);
                ExpectNothingAlive(where);
                if (!trial.fired) {
                    EXPECT_EQ(n, total + 1) << "the sweep ended before every call was failed";
                    return;
                }
                Check(call, holds, fault, region, reference, trial, stateCache);
            },
            /*stopAtTestFailure=*/true); // one report per failure kind is enough to go on
        return counts.total;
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
        const bool memoryFault = CodeOf(fault.operation) == ResultNoMemory;
        const bool lzw = GetParam().lzwMembers;
        if (got.result == ResultOk) {
            // A failure the call got over must not change what it delivers,
            // except the one the LZW decoder is made to get over: a DIFF
            // image whose BMP block cannot be had comes out unconverted.
            EXPECT_EQ(reference.outcome.result, ResultOk) << "succeeded where it cannot";
            if (!got.SameOutput(reference.outcome)) {
                const bool unconvertedDiff = lzw && memoryFault && region == Region::Step &&
                                             call.kind == CallKind::Extract &&
                                             StartsWith(reference.outcome.bytes, "BM") &&
                                             StartsWith(got.bytes, "DIFF");
                EXPECT_TRUE(unconvertedDiff) << "delivered other bytes";
            }
            EXPECT_TRUE(got.unlocked) << "block handed over locked";
            EXPECT_TRUE(CacheIs(trial.cache, paths_.target)) << "succeeded without caching it";
            return;
        }
        EXPECT_TRUE(got.outputUntouched) << "the host's output was written on a failure";
        const int code = CodeOf(fault.operation);
        // The LZW decoder reports an output block it cannot have as
        // ResultUnknownFormat, in the listing's peek and in extraction alike.
        const bool decoderOutputLost = lzw && memoryFault && got.result == ResultUnknownFormat;
        switch (region) {
        case Region::Probe:
            ADD_FAILURE() << "an archive call probed outside its index load";
            break;
        case Region::LoadProbe:
            // A failing probe declines. When it is one that would have declined
            // anyway, the load goes on and the call ends as without the
            // failure; otherwise no probe recognises the file: unknown format.
            if (CacheIs(trial.cache, paths_.target)) {
                EXPECT_EQ(got.result, reference.outcome.result);
            } else {
                EXPECT_EQ(got.result, ResultUnknownFormat) << "result " << got.result;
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
        calls = HostCallsFor(testing::TheHost(), paths_.target);
    }
    ASSERT_GT(calls.size(), 2u) << "the representative archive lists no members";

    const std::vector<FaultKind>& kinds = HostCallFaults();
    std::vector<uint32_t> perKind(kinds.size());
    uint32_t all = 0;
    for (const HostCall& call : calls)
        for (CacheHolds holds : {CacheHolds::Previous, CacheHolds::Target})
            for (size_t f = 0; f < kinds.size(); ++f) {
                uint32_t fired = Sweep(call, holds, kinds[f]);
                perKind[f] += fired;
                all += fired;
            }
    ExpectNothingAlive("the sweep");

    std::printf("[ sweep    ] %s: %u failure points over %zu host calls (", GetParam().kind.c_str(),
                all, calls.size());
    for (size_t f = 0; f < kinds.size(); ++f)
        std::printf("%s%s %u", f ? ", " : "", NameOf(kinds[f]), perKind[f]);
    std::printf(")\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultSweep, ::testing::ValuesIn(RepresentativeArchives()),
                         [](const ::testing::TestParamInfo<RepresentativeArchive>& info) {
                             return info.param.kind;
                         });

} // namespace
} // namespace quorlend::hardening
