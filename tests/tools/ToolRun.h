#pragma once
// Runs the built quorlend program as a user would: in a folder of its own,
// with its settings in a private folder, and what it prints captured.
#include "plugin/ModuleEntry.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quorlend::testing {

struct ToolRun {
    int status = -1; // the exit status; 128 + the signal if one ended it
    std::string out, err;
};

// Runs the tool with `args` in `folder`, XDG_CONFIG_HOME set to configHome;
// through `wrapper` (a program and its arguments, the tool's command line
// after them) when one is given.
ToolRun RunTool(const std::vector<std::string>& args, const std::string& folder,
                const std::string& configHome, const std::vector<std::string>& wrapper = {});

// The paths that a table of cases names by marker ("@bin"), put in place of
// each marker in a text or in a command line.
class PathMarkers {
public:
    explicit PathMarkers(std::vector<std::pair<std::string, std::string>> paths)
        : paths_(std::move(paths)) {}
    std::string In(std::string text) const;
    std::vector<std::string> In(const std::vector<std::string>& args) const;

private:
    std::vector<std::pair<std::string, std::string>> paths_;
};

// The words that start the tool: QUORLEND_TOOL (default: the tool this
// build made), after the words of QUORLEND_TOOL_RUNNER (tab-separated) when
// it is set. The Windows build runs this suite on quorlend.exe under Wine so.
std::vector<std::string> ToolCommand();
// True when the tool run is the Windows program.
bool ToolIsWindowsProgram();
// A case's expectation of the Linux tool or of the Windows one, where the
// two systems differ (Windows compares names without regard to case, so a
// member whose name differs from an earlier one only so gets a name of its
// own there, and says so).
template <typename T> const T& ForTool(const T& onLinux, const T& onWindows) {
    return ToolIsWindowsProgram() ? onWindows : onLinux;
}

// "quorlend A B", as a trace names a case's run.
std::string CommandText(const std::vector<std::string>& args);

// A file's bytes as a string (empty when it cannot be read).
std::string FileText(const std::string& path);

// Every file, folder ("name/") and link ("name -> target") under `root`, by
// path relative to it, with a file's bytes.
using Tree = std::map<std::string, std::string>;
Tree TreeUnder(const std::string& root);
// "" when the trees are equal, else one line per path that differs.
std::string TreeDifference(const Tree& actual, const Tree& expected);

// A member as the module delivers it to a host.
struct DeliveredMember {
    std::string name;
    uint32_t position, compsize, filesize;
    std::string bytes;
};

// Each test has the module attached (for what it delivers in this process)
// and a private folder: archives in it, the tool run in its "run" folder, the
// tool's settings in a folder of their own.
class ToolTest : public ::testing::Test {
protected:
    ToolTest();

    // Writes an archive beside the run folder and returns its full path.
    std::string Archive(const std::string& name, const Bytes& bytes) const;
    // The run folder, or a path inside it.
    std::string InRun(const std::string& relative = "") const;
    ToolRun Run(const std::vector<std::string>& args,
                const std::vector<std::string>& wrapper = {}) const;
    // The archive's members as GetArchiveInfo lists them, each with what
    // GetFile delivers for it.
    static std::vector<DeliveredMember> Delivered(const std::string& archive);

    ModuleSession module_;
    TempDir root_;
    TempDir config_;
};

// The sheet's drawing libraries are not built for ThreadSanitizer, which
// reports their own threads' start-up as races: a ThreadSanitizer build
// leaves the sheet to the other builds' tests.
#if defined(__SANITIZE_THREAD__)
constexpr bool SheetRunsUnchecked = true;
#else
constexpr bool SheetRunsUnchecked = false;
#endif
#define QUORLEND_SKIP_SHEET_UNDER_TSAN()                                                           \
    do {                                                                                           \
        if (SheetRunsUnchecked)                                                                    \
            GTEST_SKIP() << "the drawing libraries are not built for ThreadSanitizer";             \
    } while (0)

} // namespace quorlend::testing
