// Every module detach saves the background colour into the user's settings
// file. A test program must never touch the real one, so before any other
// code of the program runs (static objects included) this points
// XDG_CONFIG_HOME at a private folder, which is removed after everything else
// (static objects' destructors included) has finished. Compiled into every
// native test program by quorlend_add_test.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

char privateFolder[4096];

__attribute__((constructor(101))) void UsePrivateConfigHome() {
    const char* temp = std::getenv("TMPDIR");
    if (!temp || temp[0] != '/')
        temp = "/tmp";
    int n = std::snprintf(privateFolder, sizeof privateFolder, "%s/quorlend-config-XXXXXX", temp);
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
