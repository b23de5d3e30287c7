#pragma once
// "quorlend mount": an archive, or a folder with its archives, as a
// read-only file system.

#include <string>

namespace quorlend::mount {

// argv[0] is "mount"; the exit status. usageError says what is wrong with
// the command line as the front end that starts the mount says it, and
// gives the status.
int RunMountCommand(int argc, char** argv, int (*usageError)(const std::string& message));

} // namespace quorlend::mount
