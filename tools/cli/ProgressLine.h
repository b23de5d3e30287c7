#pragma once
// The progress line of an extraction on a terminal: archives and members
// done of all, bytes written, their rate and the time left, redrawn in
// place at most ten times a second. Safe to call from every extracting
// thread; does nothing when it is not shown.
#include "tools/cli/Console.h"
#include "tools/kit/ExtractionProgress.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace quorlend::tool {

class ProgressLine final : public ExtractionProgress {
public:
    // inputBytes: the archives' file sizes, which the time left is told from.
    ProgressLine(Console& console, bool shown, uint32_t archives, uint64_t inputBytes);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine(); // removes the line

    void ArchiveOpened(uint32_t members) override;
    void MemberDone(uint64_t written, uint64_t stored) override;
    void ArchiveDone(uint64_t rest) override;

private:
    void Update(bool always);

    Console& console_;
    const bool shown_;
    const uint32_t archives_;
    const uint64_t inputBytes_;
    const std::chrono::steady_clock::time_point start_;
    std::atomic<uint32_t> archivesOpened_{0}, archivesDone_{0};
    std::atomic<uint64_t> members_{0}, membersDone_{0};
    std::atomic<uint64_t> written_{0}, inputDone_{0};
    std::mutex drawing_;
    std::chrono::steady_clock::time_point lastDrawn_;
};

} // namespace quorlend::tool
