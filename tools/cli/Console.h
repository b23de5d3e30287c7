#pragma once
// Everything the tool prints goes through one Console, so that lines from
// several extracting threads never mix and the progress line on a terminal
// is cleared before a message and drawn again after it.
#include "tools/kit/Reporter.h"

#include <mutex>
#include <string>

namespace quorlend::tool {

class Console final : public Reporter {
public:
    // A line on stdout: what the command produces.
    void Out(const std::string& line);
    // "quorlend: " and the line on stderr: a problem or a note.
    void Error(const std::string& line);
    // Replaces the progress line (stderr, drawn in place); "" removes it.
    void Progress(const std::string& line);

    // What the kit tells: problems and notes as errors, files written on stdout.
    void Problem(const std::string& text) override { Error(text); }
    void FileWritten(const std::string& shownPath) override { Out(shownPath); }

private:
    void ClearProgressLocked();
    void DrawProgressLocked();

    std::mutex mutex_;
    std::string progress_;
};

} // namespace quorlend::tool
