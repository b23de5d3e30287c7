/*
 * Moves the background colour between the per-user store and the atomic that extractions read.
 */
#include "plugin/Settings.h"

namespace quorlend {

std::atomic<uint32_t> BackgroundColor{DefaultBackgroundColor};

void LoadBackgroundColor() {
    BackgroundColor.store(ReadStoredBackgroundColor());
}

void SaveBackgroundColor() {
    WriteStoredBackgroundColor(BackgroundColor.load());
}

} // namespace quorlend
