#include "plugin/Settings.h"

#include "common/BackgroundColor.h"

namespace quorlend {

const char* const ColorValueNames[3] = {"Blue", "Green", "Red"};

uint32_t StoredColorComponent(uint32_t defaultValue, const platform::StoredValue& stored) {
    uint32_t component = defaultValue;
    if (stored.state == platform::StoredState::Present) {
        uint32_t length = stored.length < 4 ? stored.length : 4;
        for (uint32_t i = 0; i < length; ++i) {
            component &= ~(uint32_t(0xFF) << (8 * i));
            component |= uint32_t(stored.bytes[i]) << (8 * i);
        }
    }
    return component >= 255 ? 255 : component;
}

void LoadBackgroundColor() {
    const uint32_t defaults[3] = {BlueOf(DefaultBackgroundColor), GreenOf(DefaultBackgroundColor),
                                  RedOf(DefaultBackgroundColor)};
    platform::StoredValue stored[3];
    platform::ReadStoredValues(ColorValueNames, 3, stored);
    uint32_t components[3];
    for (uint32_t i = 0; i < 3; ++i)
        components[i] = StoredColorComponent(defaults[i], stored[i]);
    BackgroundColor.store(MakeBackgroundColor(components[0], components[1], components[2]));
}

void SaveBackgroundColor() {
    uint32_t color = BackgroundColor.load();
    const uint32_t components[3] = {BlueOf(color), GreenOf(color), RedOf(color)};
    // When the store cannot be written the colour is simply not saved.
    platform::WriteStoredValues(ColorValueNames, components, 3);
}

} // namespace quorlend
