/*
 * Works out what an archive call must return when one chosen platform call fails. ProbeChainSteps
 * measures, without a failure, how many calls of each operation the open and each probe make.
 * Expect then adds up the counts of such a list until it reaches the step holding the failing
 * call, so the steps must stand in the order they run.
 */
#include "tests/support/CallSteps.h"

#include "common/ArchiveFile.h"
#include "common/FileWindow.h"
#include "formats/ArchiveKinds.h"

#include <gtest/gtest.h>

namespace quorlend::testing {

namespace faults = platform::faults;

CallCounts Plus(const CallCounts& a, const CallCounts& b) {
    CallCounts sum{};
    for (uint32_t op = 0; op < faults::OperationCount; ++op)
        sum[op] = a[op] + b[op];
    return sum;
}

CallCounts Minus(const CallCounts& whole, const CallCounts& part) {
    CallCounts rest{};
    for (uint32_t op = 0; op < faults::OperationCount; ++op) {
        EXPECT_GE(whole[op], part[op]) << faults::OperationName(Operation(op));
        rest[op] = whole[op] - part[op];
    }
    return rest;
}

CallCounts OneCall(Operation operation) {
    CallCounts one{};
    one[uint32_t(operation)] = 1;
    return one;
}

std::vector<Step> ProbeChainSteps(const std::string& path, const ArchiveKindInfo& own) {
    std::vector<Step> steps;
    ArchiveFile file;
    uint32_t fileSize = 0;
    const CallCounts opening =
        CountCalls([] {}, [&] { EXPECT_EQ(file.OpenSized(path.c_str(), fileSize), ResultOk); });
    steps.push_back(
        {"the chain's open and size", opening, ResultUnknownFormat, ResultUnknownFormat, false});
    // Declared outside the loop because the first probe's count includes making and filling the
    // buffer; a window per probe would measure other numbers.
    FileWindow window(file, fileSize);
    for (const ArchiveKindInfo& row : ArchiveKinds) {
        uint32_t count = 0;
        Result answer = ResultOk;
        const CallCounts calls = CountCalls([] {}, [&] { answer = row.probe(window, &count); });
        // Compared by address, so own must be an element of ArchiveKinds and not a copy.
        const bool isOwn = &row == &own;
        EXPECT_EQ(answer == ResultOk, isOwn) << row.name;
        steps.push_back(
            {row.name, calls, ResultUnknownFormat, isOwn ? ResultUnknownFormat : ResultOk, false});
        if (isOwn)
            break;
    }
    return steps;
}

Expectation Expect(const std::vector<Step>& steps, const FailurePoint& point) {
    const uint32_t op = uint32_t(point.operation);
    uint32_t upTo = 0;
    for (size_t k = 0; k < steps.size(); ++k) {
        const Step& step = steps[k];
        upTo += step.calls[op];
        // With counts 2, 0, 3 the sums are 2, 2, 5: call 3 falls in the third step, and a step
        // without such calls is passed over.
        if (point.call > upTo)
            continue;
        EXPECT_TRUE(faults::Fired()) << Describe(point) << " in " << step.name;
        const bool memory =
            point.operation == Operation::Allocation || point.operation == Operation::Lock;
        const Result result = memory ? step.onMemoryFault : step.onFileFault;
        return {result, step.indexLoaded || result == ResultOk,
                std::string(Describe(point)) + " in " + step.name, k};
    }
    EXPECT_FALSE(faults::Fired()) << Describe(point) << " after the last step";
    return {ResultOk, true, std::string(Describe(point)) + ", never made", steps.size()};
}

} // namespace quorlend::testing
