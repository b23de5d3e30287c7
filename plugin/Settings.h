#pragma once
// The background colour setting: loaded at module attach, saved at detach.
namespace quorlend {

void LoadBackgroundColor();
void SaveBackgroundColor();

} // namespace quorlend
