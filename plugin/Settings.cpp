#include "plugin/Settings.h"

#include "common/BackgroundColor.h"

namespace quorlend {

// The colour is not stored yet: every attach starts from the default.
void LoadBackgroundColor() {
    BackgroundColor.store(DefaultBackgroundColor);
}
void SaveBackgroundColor() {}

} // namespace quorlend
