/*
 * Keeps messages and the progress line apart: each public call holds the mutex while it erases the
 * progress line, writes, and draws it again.
 */
#include "tools/cli/Console.h"
#include "tools/kit/ToolSystem.h"

#include <cstdio>

namespace quorlend::tool {

void Console::Out(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    ClearProgressLocked();
    WriteText(stdout, line + "\n");
    std::fflush(stdout); // before the progress line comes back on the same terminal
    DrawProgressLocked();
}

void Console::Error(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    ClearProgressLocked();
    WriteText(stderr, "quorlend: " + line + "\n");
    DrawProgressLocked();
}

void Console::Progress(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    ClearProgressLocked();
    // The old line has to be erased before it is replaced, because the eraser's length comes from
    // progress_. An empty line leaves nothing to draw.
    progress_ = line;
    DrawProgressLocked();
}

void Console::ClearProgressLocked() {
    if (!progress_.empty())
        WriteText(stderr, LineEraser(progress_.size()));
}

void Console::DrawProgressLocked() {
    if (!progress_.empty()) {
        WriteText(stderr, progress_);
        std::fflush(stderr);
    }
}

} // namespace quorlend::tool
