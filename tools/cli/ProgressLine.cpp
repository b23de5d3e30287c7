/*
 * Keeps running totals of an extraction and draws them as one console line. The extracting threads
 * add to atomic counters without taking a lock, and then call Update, which draws only if the line
 * is shown, no other thread is drawing and the last drawing is old enough. A skipped drawing loses
 * nothing, because the next one reads the totals afresh.
 */
#include "tools/cli/ProgressLine.h"

#include <cstdio>

namespace quorlend::tool {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto RedrawInterval = std::chrono::milliseconds(100);

std::string Megabytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    return text;
}

// Rounds to whole seconds before splitting, so 59.6 gives "1:00" and 3725.6 gives "1:02:06".
std::string Duration(double seconds) {
    const unsigned long total = (unsigned long)(seconds + 0.5);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%lu:%02lu:%02lu", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%lu:%02lu", total / 60, total % 60);
    return text;
}

} // namespace

// Setting lastDrawn_ back by one interval lets the first update draw at once; it relies on start_
// being declared earlier.
ProgressLine::ProgressLine(Console& console, bool shown, uint32_t archives, uint64_t inputBytes)
    : console_(console), shown_(shown), archives_(archives), inputBytes_(inputBytes),
      start_(Clock::now()), lastDrawn_(start_ - RedrawInterval) {}

ProgressLine::~ProgressLine() {
    if (shown_)
        console_.Progress("");
}

void ProgressLine::ArchiveOpened(uint32_t members) {
    members_ += members;
    ++archivesOpened_;
    Update(false);
}

void ProgressLine::MemberDone(uint64_t written, uint64_t stored) {
    written_ += written;
    inputDone_ += stored;
    ++membersDone_;
    Update(false);
}

void ProgressLine::ArchiveDone(uint64_t rest) {
    inputDone_ += rest;
    ++archivesDone_;
    // Passes over the redraw interval, though not over another thread's drawing.
    Update(true);
}

void ProgressLine::Update(bool always) {
    if (!shown_)
        return;
    // Also guards lastDrawn_, which is not atomic.
    std::unique_lock<std::mutex> lock(drawing_, std::try_to_lock);
    if (!lock.owns_lock())
        return; // another thread is drawing
    const Clock::time_point now = Clock::now();
    if (!always && now - lastDrawn_ < RedrawInterval)
        return;
    lastDrawn_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double written = double(written_.load());
    const uint64_t inputDone = inputDone_.load();
    // A "+" after the member total says that archives are still to be opened, so it can grow.
    std::string line = "archives " + std::to_string(archivesDone_.load()) + "/" +
                       std::to_string(archives_) + "  members " +
                       std::to_string(membersDone_.load()) + "/" + std::to_string(members_.load()) +
                       (archivesOpened_.load() < archives_ ? "+" : "") + "  " + Megabytes(written);
    if (seconds > 0.5) {
        line += "  " + Megabytes(written / seconds) + "/s";
        // The bounds prevent a division by zero and an unsigned wrap. With 100 of 400 bytes done
        // in 20 seconds, 20 * 300 / 100 gives "1:00 left".
        if (inputDone > 0 && inputDone < inputBytes_)
            line += "  " + Duration(seconds * double(inputBytes_ - inputDone) / double(inputDone)) +
                    " left";
    }
    console_.Progress(line);
}

} // namespace quorlend::tool
