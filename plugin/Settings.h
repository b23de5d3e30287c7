#pragma once
// The module's one setting, the background colour of DIFF images, while the
// module is loaded: loaded from the per-user settings store at module attach
// and saved there at every detach (common/ColorSetting.h holds the rules).
// The codecs never read it: each extraction reads it once and passes it down.
#include "common/ColorSetting.h"

#include <atomic>
#include <cstdint>

namespace quorlend {

// Read and written whole, without the cache lock; starts as the default.
extern std::atomic<uint32_t> BackgroundColor;

void LoadBackgroundColor(); // BackgroundColor = ReadStoredBackgroundColor()
void SaveBackgroundColor();

} // namespace quorlend
