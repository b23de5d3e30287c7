// Every module detach saves the background colour into the user's settings
// file. A test program must never touch the real one, so before any other
// code of the program runs (static objects included) this points
// XDG_CONFIG_HOME at a private folder, which is removed after everything else
// (static objects' destructors included) has finished. A program that ends
// without running its destructors (a crash, _Exit) leaves its folder behind;
// the next program removes such folders of processes that no longer exist.
// Compiled into every native test program by quorlend_add_test.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr char Prefix[] = "quorlend-config-";
char privateFolder[4096];

// Folders are named quorlend-config-<pid>-XXXXXX.
void RemoveFoldersOfEndedPrograms(const char* temp) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(temp, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.compare(0, sizeof Prefix - 1, Prefix) != 0)
            continue;
        char* rest = nullptr;
        long pid = std::strtol(name.c_str() + sizeof Prefix - 1, &rest, 10);
        if (pid <= 0 || *rest != '-')
            continue;
        // Only a folder whose program is gone (and was ours to ask about).
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            std::filesystem::remove_all(it->path(), ignored);
        }
    }
}

__attribute__((constructor(101))) void UsePrivateConfigHome() {
    const char* temp = std::getenv("TMPDIR");
    if (!temp || temp[0] != '/')
        temp = "/tmp";
    RemoveFoldersOfEndedPrograms(temp);
    int n = std::snprintf(privateFolder, sizeof privateFolder, "%s/%s%ld-XXXXXX", temp, Prefix,
                          long(::getpid()));
    if (n < 0 || size_t(n) >= sizeof privateFolder || !::mkdtemp(privateFolder) ||
        ::setenv("XDG_CONFIG_HOME", privateFolder, 1) != 0) {
        std::fprintf(stderr, "cannot make a private XDG_CONFIG_HOME; not running\n");
        std::_Exit(1);
    }
}

__attribute__((destructor(101))) void RemovePrivateConfigHome() {
    std::error_code ignored;
    std::filesystem::remove_all(privateFolder, ignored);
}

} // namespace
