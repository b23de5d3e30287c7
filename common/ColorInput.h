#pragma once
// The one rule for a colour typed in by a person, shared by the settings
// dialog and the command-line tool.
#include <cstdint>

namespace quorlend {

// One component's field: how many characters it holds, and its text read as
// an unsigned decimal number (the dialog reads it as GetDlgItemInt does).
struct ColorFieldInput {
    uint32_t textLength;
    uint32_t value;
};

enum ColorField : uint32_t { ColorFieldBlue, ColorFieldGreen, ColorFieldRed, ColorFieldCount };

// Valid when every field holds text and every value is below 256. All three
// fields are looked at, whichever of them is empty.
bool IsValidColorInput(const ColorFieldInput (&fields)[ColorFieldCount]);

} // namespace quorlend
