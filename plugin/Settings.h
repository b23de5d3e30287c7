#pragma once
// The background colour setting: loaded from the per-user settings store at
// module attach, saved there at every detach.
#include "platform/SettingsStore.h"

#include <cstdint>

namespace quorlend {

// Names of the stored components, in the order they are read and written.
extern const char* const ColorValueNames[3]; // "Blue", "Green", "Red"

void LoadBackgroundColor();
void SaveBackgroundColor();

// What one stored component becomes: its default when the value is missing or
// longer than four bytes; otherwise the stored bytes laid over the default's
// lowest bytes (a value of fewer than four bytes replaces only those, as the
// registry read into a preset variable does), then at most 255.
uint32_t StoredColorComponent(uint32_t defaultValue, const platform::StoredValue& stored);

} // namespace quorlend
