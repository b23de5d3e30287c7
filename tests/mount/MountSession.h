#pragma once
// A real mount for one test: `quorlend mount -f` on a folder or an archive,
// into a folder of its own, unmounted and its process ended whatever way the
// test ends. A test that dies leaves no mount behind either: the mount's
// process ends with it (it gets SIGTERM when the test's process dies, and
// FUSE's auto_unmount takes the mount away when it does).
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorlend::testing {

// Why real mounts cannot be made here ("" when they can): /dev/fuse is
// missing or cannot be opened, or fusermount3 is not installed.
std::string WhyNoMounts();

// Runs args[0] (looked up in PATH) with its output dropped and waits: its
// exit status, or -1 when it did not exit.
int RunAndWait(const std::vector<std::string>& args);

struct MountLimits {
    long openFiles = 0; // the mount process's RLIMIT_NOFILE; 0 leaves it
};

class MountSession {
public:
    // Mounts source at mountPoint (an empty folder) with the -o options given
    // (may be ""); ok() says whether the mount is up, error() what the mount
    // said otherwise.
    MountSession(const std::string& source, const std::string& mountPoint,
                 const std::string& options, const MountLimits& limits = {});
    MountSession(const MountSession&) = delete;
    MountSession& operator=(const MountSession&) = delete;
    ~MountSession();

    bool ok() const { return mounted_; }
    // What the mount wrote on stderr so far.
    std::string Messages() const;
    // The peak memory of the mount's process, in KiB (VmHWM), and what it
    // holds now (VmRSS).
    long PeakKib() const { return StatusKib("VmHWM:"); }
    long ResidentKib() const { return StatusKib("VmRSS:"); }

private:
    long StatusKib(const std::string& field) const;

    std::string mountPoint_;
    std::string messagesPath_;
    pid_t child_ = -1;
    bool mounted_ = false;
};

// Every file under root, by path relative to it ("a/b.bmp"), folders not
// listed; links are not followed.
std::vector<std::string> FilesUnder(const std::string& root);

} // namespace quorlend::testing
