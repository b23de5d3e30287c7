// Without a window system there is no dialog: the colour is set through the
// tool's "config" command instead.
#include "plugin/ConfigurationDialog.h"

namespace quorlend {

void ShowConfigurationDialog(platform::WindowHandle /*parent*/) {}

} // namespace quorlend
