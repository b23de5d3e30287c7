#include "tools/kit/MemberNames.h"

#include "platform/TextCodes.h"
#include "platform/Wtf8.h"

#include <vector>
#include <windows.h>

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

bool NameToCp932(const std::string& utf8, std::string& cp932) {
    if (utf8.empty()) {
        cp932.clear();
        return true;
    }
    if (utf8.size() > 0x7FFFFFFF / 2)
        return false;
    const int length = int(utf8.size());
    const int units =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (units <= 0)
        return false;
    std::vector<wchar_t> wide(size_t(units), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(),
                            units) != units)
        return false;
    // No best fit (an accented letter does not become the plain one), and a
    // character the code page lacks refuses the name rather than becoming
    // the default character.
    BOOL defaulted = FALSE;
    const int bytes = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr, 0,
                                          nullptr, &defaulted);
    if (bytes <= 0 || defaulted)
        return false;
    std::string out(size_t(bytes), '\0');
    if (WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), units, out.data(), bytes,
                            nullptr, &defaulted) != bytes ||
        defaulted || out.find('\0') != std::string::npos)
        return false;
    cp932.swap(out);
    return true;
}

} // namespace quorlend::tool
