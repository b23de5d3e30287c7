#pragma once
// "quorlend mount": an archive, or a folder with its archives, as a
// read-only file system.

namespace quorlend::mount {

// argv[0] is "mount"; the exit status.
int RunMountCommand(int argc, char** argv);

} // namespace quorlend::mount
