#pragma once
// The settings dialog that edits the background colour.
#include "platform/Platform.h"

namespace quorlend {

// Shows the dialog modally, owned by `parent`, and returns once it has closed
// however it was closed. OK stores the colour in BackgroundColor at once;
// Cancel leaves it. Where there is no window system it returns at once.
void ShowConfigurationDialog(platform::WindowHandle parent);

} // namespace quorlend
