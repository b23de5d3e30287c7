#pragma once
// Member names that Windows would not keep as plain files of that name:
// device names in their forms, names that end in dots or spaces, and names
// with the characters Windows keeps for itself. One
// table for the safe-name rule itself, the tool on Linux and the module
// under Wine, so that every side gives each member the same file name.
// All names are ASCII (a BIN archive spells them alike in code page 932),
// no two members share a file, and none needs the fallback name.
#include <string>
#include <vector>

namespace quorlend::testing {

struct WindowsNameCase {
    std::string member;
    std::string file; // the name the file is written under
};

inline const std::vector<WindowsNameCase>& WindowsNameCases() {
    static const std::vector<WindowsNameCase> cases = {
        // Devices: any letter case, with or without an extension, with
        // trailing spaces before it.
        {"CON", "CON_"},
        {"prn", "prn_"},
        {"Aux.txt", "Aux_.txt"},
        {"NUL.tar.gz", "NUL_.tar.gz"},
        {"COM0", "COM0_"},
        {"com1", "com1_"},
        {"COM9.log", "COM9_.log"},
        {"LPT0", "LPT0_"},
        {"LPT1", "LPT1_"},
        {"lpt1.txt", "lpt1_.txt"},
        {"LpT9", "LpT9_"},
        {"CONIN$", "CONIN$_"},
        {"conout$.txt", "conout$_.txt"},
        {"CLOCK$", "CLOCK$_"},
        {"LPT2 .txt", "LPT2 _.txt"},
        // Trailing dots and spaces, on a device too.
        {"PRN ", "PRN _"},
        {"AUX.", "AUX_._"},
        {"COM3. . ", "COM3_. . _"},
        {"name", "name"},
        {"name.", "name._"},
        {"name ", "name _"},
        {"name..", "name.._"},
        {"name. ", "name. _"},
        {"...", "..._"},
        // Characters Windows keeps for patterns, quoting and pipes.
        {"what?.txt", "what_.txt"},
        {"a*b", "a_b"},
        {"<tag>", "_tag_"},
        {"say \"hi\"", "say _hi_"},
        {"left|right", "left_right"},
        // Close to a device name, yet plain names: kept as they are.
        {"CONSOLE", "CONSOLE"},
        {"COM10", "COM10"},
        {"LPT", "LPT"},
        {"xcon", "xcon"},
        {".con", ".con"},
        {"COM 1", "COM 1"},
        {" lead", " lead"},
        {"con-1.txt", "con-1.txt"},
    };
    return cases;
}

} // namespace quorlend::testing
