#pragma once
// The tool's "list" command:
//   quorlend list [-l] [--json] ARCHIVE...
namespace quorlend::tool {

// argv[0] is the word "list". Returns the exit status: 0 every archive
// listed, 1 any could not be, 2 wrong usage.
int RunListCommand(int argc, char** argv);

} // namespace quorlend::tool
