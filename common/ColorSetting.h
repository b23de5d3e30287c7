#pragma once
// The background colour of DIFF images as a setting: its default, its form,
// how it is read from and written to the per-user settings store, and the
// rule for a colour a person types in. Shared by the module (which keeps the
// colour while it is loaded) and the command-line tool.
#include "platform/SettingsStore.h"

#include <cstdint>

namespace quorlend {

// blue | green << 8 | red << 16, top byte 0; pure green by default.
constexpr uint32_t DefaultBackgroundColor = 0x0000FF00;

// The components are 0..255 wherever a colour is made from them.
constexpr uint32_t MakeBackgroundColor(uint32_t blue, uint32_t green, uint32_t red) {
    return red << 16 | green << 8 | blue;
}
constexpr uint32_t BlueOf(uint32_t color) {
    return color & 0xFF;
}
constexpr uint32_t GreenOf(uint32_t color) {
    return (color >> 8) & 0xFF;
}
constexpr uint32_t RedOf(uint32_t color) {
    return color >> 16;
}

// Names of the stored components, in the order they are read and written.
extern const char* const ColorValueNames[3]; // "Blue", "Green", "Red"

// What one stored component becomes: its default when the value is missing or
// longer than four bytes; otherwise the stored bytes laid over the default's
// lowest bytes (a value of fewer than four bytes replaces only those, as the
// registry read into a preset variable does), then at most 255.
uint32_t StoredColorComponent(uint32_t defaultValue, const platform::StoredValue& stored);

// The colour the store holds now, by the rule above.
uint32_t ReadStoredBackgroundColor();
// Writes the colour into the store; when it cannot be written it is simply
// not saved.
void WriteStoredBackgroundColor(uint32_t color);

// One component's field as a person filled it in: how many characters it
// holds, and its text read as an unsigned decimal number (the dialog reads it
// as GetDlgItemInt does).
struct ColorFieldInput {
    uint32_t textLength;
    uint32_t value;
};

enum ColorField : uint32_t { ColorFieldBlue, ColorFieldGreen, ColorFieldRed, ColorFieldCount };

// Valid when every field holds text and every value is below 256. All three
// fields are looked at, whichever of them is empty.
bool IsValidColorInput(const ColorFieldInput (&fields)[ColorFieldCount]);

// A component typed as text, as a digits-only field would hold it. False for
// any character but a digit; numbers beyond 32 bits read as the largest value
// so that they can never wrap into the valid range.
bool ReadColorFieldText(const char* text, ColorFieldInput& field);

} // namespace quorlend
