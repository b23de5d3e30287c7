/*
 * Starts the quorlend tool as a child process that serves one FUSE mount, and takes both down
 * again when the session object is destroyed. The constructor forks, sends the child's stderr to a
 * file beside the mount point, and polls until the mount appears, the child ends or time runs out.
 * The destructor unmounts first, then reaps the child, and only then searches that file for
 * sanitizer reports. The session's state is the child's pid and whether the mount came up, and
 * both decide which cleanup steps run.
 */
#include "tests/mount/MountSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quorlend::testing {
namespace {

// Tries each folder of PATH in turn, or /usr/bin and /bin when PATH is unset.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// Whether something else is mounted at path: its device is not its parent's.
bool IsMountPoint(const std::string& path) {
    // A stat that fails counts as not mounted, so the constructor's polling simply goes on.
    struct stat self, parent;
    return ::stat(path.c_str(), &self) == 0 && ::stat((path + "/..").c_str(), &parent) == 0 &&
           self.st_dev != parent.st_dev;
}

} // namespace

// A program that cannot be started comes back as 127, the child's own exit status after a failed
// execvp; -1 means that fork or waitpid failed or a signal ended the child.
int RunAndWait(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // The pointers lead into the strings of args, which stay alive in the child's copy of
        // memory until execvp replaces it.
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status)
                                                                             : -1;
}

// Opening the device for reading and writing tests the permission as well as its presence; the
// first obstacle found is the one reported.
std::string WhyNoMounts() {
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0)
        return std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
    ::close(fuse);
    if (!OnPath("fusermount3"))
        return "fusermount3 is not installed";
    return "";
}

// The messages file lies next to the mount point, not in it, where the mount would cover it.
MountSession::MountSession(const std::string& source, const std::string& mountPoint,
                           const std::string& options, const MountLimits& limits)
    : mountPoint_(mountPoint), messagesPath_(mountPoint + ".messages") {
    std::vector<std::string> args = {QUORLEND_TOOL_PATH,
                                     "mount",
                                     "-f",
                                     "-o",
                                     options.empty() ? "auto_unmount" : "auto_unmount," + options,
                                     source,
                                     mountPoint};
    // Taken before the fork: if the test's process dies before prctl takes effect, no signal will
    // come, but getppid then differs from this pid and the child exits.
    const pid_t parent = ::getpid();
    child_ = ::fork();
    if (child_ == 0) {
        // Ends with the test's process, however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
        if (limits.openFiles > 0) {
            // The soft and the hard limit are both set, and they stay in force across execv.
            const rlimit limit = {rlim_t(limits.openFiles), rlim_t(limits.openFiles)};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        const int messages = ::open(messagesPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(messages, 2);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // child_ is -1 and mounted_ false here, so the destructor neither unmounts nor waits.
    if (child_ < 0)
        return;
    // When the 20 seconds run out, mounted_ stays false but child_ keeps its pid, which leaves the
    // still running process for the destructor to end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (IsMountPoint(mountPoint_)) {
            mounted_ = true;
            return;
        }
        int status = 0;
        if (::waitpid(child_, &status, WNOHANG) == child_) {
            // waitpid has already reaped it, and its pid may be reused, so the destructor must not
            // wait for it or signal it.
            child_ = -1; // it ended without mounting
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

MountSession::~MountSession() {
    // With -z the mount is detached even while files in it are open; the process can then live on
    // until they are closed.
    if (mounted_)
        RunAndWait({"fusermount3", "-u", "-z", mountPoint_});
    if (child_ > 0) {
        // It ends once unmounted; if it does not, it is made to.
        int status = 0;
        // A child whose mount never came up gets no unmount request, so unless it ends by itself
        // it is killed after these 10 seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::waitpid(child_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(child_, SIGKILL);
                ::waitpid(child_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // A sanitizer's report from the mount's process (the sanitizer presets
    // build it with one) fails the test that ran it.
    const std::string messages = Messages();
    // Searched only after the process has ended, since a leak report is written at exit.
    for (const char* report :
         {"WARNING: ThreadSanitizer", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer"})
        if (messages.find(report) != std::string::npos)
            ADD_FAILURE() << "the mount's process: " << messages;
    std::remove(messagesPath_.c_str());
}

// Gives an empty string when the file cannot be opened.
std::string MountSession::Messages() const {
    std::ifstream in(messagesPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The field includes its colon and must begin the line. For "VmHWM:     5120 kB", atol skips the
// blanks, stops at the unit and gives 5120. Without a child, or without such a line, the result is
// -1.
long MountSession::StatusKib(const std::string& field) const {
    std::ifstream in("/proc/" + std::to_string(child_) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, field.size(), field) == 0)
            return std::atol(line.c_str() + field.size());
    return -1;
}

std::vector<std::string> FilesUnder(const std::string& root) {
    std::vector<std::string> files;
    // With an error code, a root that cannot be opened gives an empty list, and a failing step
    // ends the walk with the files found so far.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file())
            files.push_back(std::filesystem::relative(it->path(), root).string());
    // Directory order is unspecified; the mount tests use binary_search and lower_bound on this
    // list.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace quorlend::testing
