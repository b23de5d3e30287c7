#include "tools/kit/MemberNames.h"

#include "platform/TextCodes.h"
#include "platform/Wtf8.h"

#include <vector>

namespace quorlend::tool {

Utf8Name NameToUtf8(const char* bytes, size_t length) {
    // The system's code page 932, as the module names members in its wide
    // calls; each character at most one unit, so length + 1 units hold it.
    std::string copy(bytes, length);
    copy.resize(copy.find('\0') == std::string::npos ? copy.size() : copy.find('\0'));
    std::vector<uint16_t> units(copy.size() + 1);
    const uint32_t count =
        platform::Cp932NameToUtf16(copy.c_str(), units.data(), uint32_t(units.size()));
    Utf8Name name;
    for (uint32_t i = 0; i < count; ++i)
        if (units[i] == 0xFFFD)
            name.replaced = true;
    name.text.resize(size_t(count) * 3 + 1);
    name.text.resize(
        platform::EncodeWtf8(units.data(), count, &name.text[0], uint32_t(name.text.size())));
    return name;
}

} // namespace quorlend::tool
