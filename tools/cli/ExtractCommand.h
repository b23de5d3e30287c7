#pragma once
// The tool's "extract" command:
//   quorlend extract [-o DIR] [-r] [-j N] [-q] [--background B,G,R]
//                    ARCHIVE|FOLDER... [--member NAME...]
namespace quorlend::tool {

// argv[0] is the word "extract". Returns the exit status: 0 everything
// written, 1 anything failed, 2 wrong usage.
int RunExtractCommand(int argc, char** argv);

} // namespace quorlend::tool
