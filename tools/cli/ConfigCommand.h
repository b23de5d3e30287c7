#pragma once
// The tool's "config" command:
//   quorlend config                                 prints the background colour
//   quorlend config --blue B --green G --red R      sets it (each 0-255)
// The colour is the plug-in's own setting, read from and written to the
// per-user settings store by the rules the module uses (common/ColorSetting.h).
namespace quorlend {

// argv[0] is the word "config"; the options follow. Returns the exit status:
// 0 done, 1 the colour could not be saved, 2 wrong usage.
int RunConfigCommand(int argc, char** argv);

} // namespace quorlend
