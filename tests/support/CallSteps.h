#pragma once
// An archive call seen as the steps it makes one after another, each with
// the platform calls it makes when nothing fails and the code the whole call
// must give when one of them fails: what a fault sweep expects of each
// failure point.
#include "common/Result.h"
#include "formats/ArchiveKindInfo.h"
#include "tests/support/FaultSweep.h"

#include <string>
#include <vector>

namespace quorlend::testing {

CallCounts Plus(const CallCounts& a, const CallCounts& b);
// whole - part, each kind; a part larger than the whole is a test failure.
CallCounts Minus(const CallCounts& whole, const CallCounts& part);
CallCounts OneCall(Operation operation);

struct Step {
    const char* name;
    CallCounts calls;
    Result onMemoryFault; // an allocation or a lock
    Result onFileFault;   // an open, a size query, a seek, a read or an identity query
    bool indexLoaded;     // the archive's index is in the cache by then
};

// The probe chain of an index load as an archive of kind `own` meets it: the
// file's open and size query, then each probe up to its own, reading through
// the one window they share (the first probe makes its buffer and fills it).
// A file that cannot be opened or sized, or a window without memory, leaves
// every probe declining: no kind, "unknown format". A read that fails in a
// probe before the archive's own only moves the chain on, since the next probe
// reads again; one in the archive's own probe leaves no kind.
std::vector<Step> ProbeChainSteps(const std::string& path, const ArchiveKindInfo& own);

// What the call must give when the failure point's call fails.
struct Expectation {
    Result result;
    bool indexLoaded;
    std::string where;
    size_t step; // the step it fell in; steps.size() when it never came
};

// The steps run one after another, so the n-th call of a kind falls in the
// first step by whose end n calls of that kind have been made. Past the last
// step the call never comes: nothing fails and the call succeeds. Checks
// that the failure fired exactly when the steps say it must.
Expectation Expect(const std::vector<Step>& steps, const FailurePoint& point);

} // namespace quorlend::testing
