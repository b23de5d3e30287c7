#pragma once
// The tool's "info" command:
//   quorlend info ARCHIVE...
// Each archive's kind, member count and, per member type, the count and the
// bytes extraction delivers.
namespace quorlend::tool {

// argv[0] is the word "info". Returns the exit status: 0, 1 any archive
// failed, 2 wrong usage.
int RunInfoCommand(int argc, char** argv);

} // namespace quorlend::tool
