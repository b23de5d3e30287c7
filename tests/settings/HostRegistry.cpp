/*
 * Prepares and inspects the settings key under HKEY_CURRENT_USER for the tests. Each function
 * opens and closes the key by itself, so no handle is left open while the module is loaded or
 * unloaded. Failures come back as false, as a value that is not present, or as a text, so the
 * calling test decides what to assert.
 */
#include "tests/settings/HostRegistry.h"

#include <sstream>

namespace quorlend::host {

bool DeleteSettingsKey() {
    // The result is ignored because a key that was not there is fine too; the attempt to open it
    // below decides. A key with subkeys is not deleted, so it gives false.
    RegDeleteKeyA(HKEY_CURRENT_USER, SettingsKey);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SettingsKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
        return false;
    }
    return true;
}

bool WriteRegistryValue(const char* name, DWORD type, const std::vector<uint8_t>& data) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    LONG status = RegSetValueExA(key, name, 0, type, data.empty() ? nullptr : data.data(),
                                 DWORD(data.size()));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

RegistryValue ReadRegistryValue(const char* name) {
    RegistryValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return value;
    DWORD size = 0;
    // The first query gives only the size, the second fills the buffer. `present` is set only
    // after both succeed, so a caller must check it before using `type` or `data`.
    if (RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        value.data.resize(size);
        if (RegQueryValueExA(key, name, nullptr, &value.type, value.data.data(), &size) ==
            ERROR_SUCCESS) {
            value.present = true;
            value.data.resize(size);
        }
    }
    RegCloseKey(key);
    return value;
}

// An empty string means the value matches, so a test compares with "" and a failure prints what
// was found.
std::string DescribeDwordValue(const char* name, uint32_t expected) {
    RegistryValue value = ReadRegistryValue(name);
    std::ostringstream text;
    text << name << ": ";
    if (!value.present) {
        text << "missing";
        return text.str();
    }
    text << "type " << value.type << ", " << value.data.size() << " bytes";
    if (value.data.size() == 4) {
        uint32_t n = uint32_t(value.data[0]) | uint32_t(value.data[1]) << 8 |
                     uint32_t(value.data[2]) << 16 | uint32_t(value.data[3]) << 24;
        text << ", value " << n;
        // Four bytes of another type, such as REG_BINARY, are described even when the number is
        // right.
        if (value.type == REG_DWORD && n == expected)
            return "";
    }
    return text.str();
}

} // namespace quorlend::host
