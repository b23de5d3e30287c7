// "sheet" run many times, several at once: every run ends with status 0 and
// a sheet written. A program that tears the drawing libraries down at exit
// while one of their threads is still at work aborts now and then, after
// the sheet is written; one run alone seldom shows it, a crowd of them does.
#include "tests/support/SampleArchives.h"
#include "tests/tools/ToolRun.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace quorlend::testing {
namespace {

// Enough runs that the fault shows nearly every time in a plain build. Built
// with AddressSanitizer the tool takes ten times as long to start and end
// (the leak check at its end reads the symbols), so that build makes fewer.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint32_t RunsOfTheSheet = 40;
#else
constexpr uint32_t RunsOfTheSheet = 160;
#endif

// The start of every PNG file.
constexpr char PngSignature[] = "\x89PNG\r\n\x1A\n";

TEST_F(ToolTest, SheetEndsCleanlyEveryTimeWhenManyRunAtOnce) {
    // A picture, a sound and a text: a sheet of one cell, so that the
    // program's end follows soon after the libraries' first work.
    const std::string archive = Archive("sample.vaf", MakeSampleVafArchive());
    constexpr uint32_t Runs = RunsOfTheSheet, AtOnce = 8;
    std::vector<ToolRun> runs(Runs);
    std::atomic<uint32_t> next{0};
    std::vector<std::thread> runners;
    for (uint32_t k = 0; k < AtOnce; ++k)
        runners.emplace_back([&] {
            for (uint32_t i; (i = next++) < Runs;)
                runs[i] = Run({"sheet", archive, "-o", "sheet-" + std::to_string(i) + ".png"});
        });
    for (std::thread& runner : runners)
        runner.join();

    uint32_t failed = 0;
    std::string first;
    for (uint32_t i = 0; i < Runs; ++i) {
        const std::string png = FileText(InRun("sheet-" + std::to_string(i) + ".png"));
        if (runs[i].status == 0 && runs[i].err.empty() && png.compare(0, 8, PngSignature) == 0)
            continue;
        if (failed++ == 0)
            first = "run " + std::to_string(i) + ": status " + std::to_string(runs[i].status) +
                    (png.empty() ? ", no sheet" : "") + ", " + runs[i].err;
    }
    EXPECT_EQ(failed, 0u) << "of " << Runs << "; the first: " << first;
}

} // namespace
} // namespace quorlend::testing
