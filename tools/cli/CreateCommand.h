#pragma once
// The tool's "create" command:
//   quorlend create -o ARCHIVE [--kind KIND] [--diff] [-q] FILE...
namespace quorlend::tool {

// argv[0] is the word "create". Returns the exit status: 0 the archive
// written, 1 it was not, 2 wrong usage.
int RunCreateCommand(int argc, char** argv);

} // namespace quorlend::tool
