#include "tools/cli/Console.h"

#include <cstdio>

namespace quorlend::tool {

void Console::Out(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    ClearProgressLocked();
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout); // before the progress line comes back on the same terminal
    DrawProgressLocked();
}

void Console::Error(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    ClearProgressLocked();
    std::fprintf(stderr, "quorlend: %s\n", line.c_str());
    DrawProgressLocked();
}

void Console::Progress(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    ClearProgressLocked();
    progress_ = line;
    DrawProgressLocked();
}

void Console::ClearProgressLocked() {
    if (!progress_.empty())
        std::fputs("\r\x1b[K", stderr);
}

void Console::DrawProgressLocked() {
    if (!progress_.empty()) {
        std::fputs(progress_.c_str(), stderr);
        std::fflush(stderr);
    }
}

} // namespace quorlend::tool
