#pragma once
// The tool's "sheet" command:
//   quorlend sheet ARCHIVE -o SHEET.png
// draws every picture of the archive (SMSSM pictures, DIFF sprites, stored
// BMP files) as a labelled thumbnail on one PNG contact sheet.
namespace quorlend {

// argv[0] is the word "sheet"; the arguments follow. Returns the exit
// status: 0 every picture drawn and the sheet written, 1 anything failed
// (the sheet is still written when only some pictures could not be shown),
// 2 wrong usage.
int RunSheetCommand(int argc, char** argv);

} // namespace quorlend
