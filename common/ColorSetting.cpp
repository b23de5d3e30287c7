/*
 * Converts between three stored components and one packed colour, and judges typed ones. The
 * names, defaults and component arrays all run blue, green, red, so one index means the same
 * component in each.
 */
#include "common/ColorSetting.h"

#include "common/DecimalText.h"

namespace quorlend {

const char* const ColorValueNames[3] = {"Blue", "Green", "Red"};

uint32_t StoredColorComponent(uint32_t defaultValue, const platform::StoredValue& stored) {
    uint32_t component = defaultValue;
    if (stored.state == platform::StoredState::Present) {
        uint32_t length = stored.length < 4 ? stored.length : 4;
        for (uint32_t i = 0; i < length; ++i) {
            // Bytes are laid lowest first: over the default 255, the single byte 0x40 gives 64,
            // while the bytes 0x00 0x01 give 256.
            component &= ~(uint32_t(0xFF) << (8 * i));
            component |= uint32_t(stored.bytes[i]) << (8 * i);
        }
    }
    // The cap keeps a large stored value, such as that 256, from spilling into the next component
    // when the colour is packed.
    return component >= 255 ? 255 : component;
}

uint32_t ReadStoredBackgroundColor() {
    const uint32_t defaults[3] = {BlueOf(DefaultBackgroundColor), GreenOf(DefaultBackgroundColor),
                                  RedOf(DefaultBackgroundColor)};
    platform::StoredValue stored[3];
    platform::ReadStoredValues(ColorValueNames, 3, stored);
    uint32_t components[3];
    for (uint32_t i = 0; i < 3; ++i)
        components[i] = StoredColorComponent(defaults[i], stored[i]);
    return MakeBackgroundColor(components[0], components[1], components[2]);
}

void WriteStoredBackgroundColor(uint32_t color) {
    const uint32_t components[3] = {BlueOf(color), GreenOf(color), RedOf(color)};
    platform::WriteStoredValues(ColorValueNames, components, 3);
}

bool IsValidColorInput(const ColorFieldInput (&fields)[ColorFieldCount]) {
    bool valid = true;
    for (const ColorFieldInput& field : fields)
        valid = valid && field.textLength != 0 && field.value < 256;
    return valid;
}

bool ReadColorFieldText(const char* text, ColorFieldInput& field) {
    // On a non-digit both parts of field keep their old values.
    return ReadDecimalText(text, field.textLength, field.value);
}

} // namespace quorlend
