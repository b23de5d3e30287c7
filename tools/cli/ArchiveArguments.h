#pragma once
// The command line of a command that takes on/off options and archives:
// "-h"/"--help", "--" (everything after it is an archive), its own flags.
#include <initializer_list>
#include <string>
#include <vector>

namespace quorlend::tool {

struct ArgumentFlag {
    const char* name; // "-l", "--json"
    bool* set;
};

// Fills paths and sets the flags named. Returns -1 when the command is to
// run; otherwise its exit status: 0 once the help is printed, 2 for an
// unknown option or no archive.
int ParseArchiveArguments(int argc, char** argv, const char* command, const char* help,
                          std::initializer_list<ArgumentFlag> flags,
                          std::vector<std::string>& paths);

} // namespace quorlend::tool
