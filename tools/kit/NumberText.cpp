/*
 * Turns option text into bounded numbers and colours; the colour reader cuts its text at commas
 * and hands each piece to the number reader.
 */
#include "tools/kit/NumberText.h"

#include "common/ColorSetting.h"
#include "common/DecimalText.h"

namespace quorlend::tool {

bool ReadNumber(const std::string& text, uint32_t min, uint32_t max, uint32_t& value) {
    uint32_t digits = 0;
    uint32_t number = 0;
    // Nine digits reach at most 999999999, which fits in uint32_t; a refusal leaves value
    // untouched.
    if (text.size() > 9 || !ReadDecimalText(text.c_str(), digits, number) || digits == 0 ||
        number < min || number > max)
        return false;
    value = number;
    return true;
}

bool ReadBackground(const std::string& text, uint32_t& color) {
    uint32_t parts[3];
    size_t start = 0;
    for (int k = 0; k < 3; ++k) {
        // The last part takes all the remaining text, so in "1,2,3,4" it is "3,4".
        const size_t comma = k < 2 ? text.find(',', start) : text.size();
        if (comma == std::string::npos ||
            !ReadNumber(text.substr(start, comma - start), 0, 255, parts[k]))
            return false;
        start = comma + 1;
    }
    color = MakeBackgroundColor(parts[0], parts[1], parts[2]);
    return true;
}

} // namespace quorlend::tool
