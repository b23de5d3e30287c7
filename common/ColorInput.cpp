/*
 * Folds three fields into one verdict; an empty field fails whatever its value.
 */
#include "common/ColorInput.h"

namespace quorlend {

bool IsValidColorInput(const ColorFieldInput (&fields)[ColorFieldCount]) {
    bool valid = true;
    for (const ColorFieldInput& field : fields)
        valid = valid && field.textLength != 0 && field.value < 256;
    return valid;
}

} // namespace quorlend
