#pragma once
// Where the kit's code sends what the user is to be told, since it prints
// nothing itself: the command line shows it on the console, another front
// end may log it. Called from every extracting thread at once.
#include <string>

namespace quorlend::tool {

class Reporter {
public:
    // A problem, or a note on what was done in place of what was asked (a
    // file skipped, a name changed): one line, without the tool's name.
    virtual void Problem(const std::string& text) = 0;
    // A file written, by its path inside the chosen folder, as text to show.
    virtual void FileWritten(const std::string& shownPath) = 0;

protected:
    ~Reporter() = default;
};

} // namespace quorlend::tool
