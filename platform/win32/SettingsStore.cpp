// The settings store for Windows: REG_DWORD values under the per-user key
// HKEY_CURRENT_USER\Software\Dunvarra\Quorlend.
#include "platform/SettingsStore.h"

#include <windows.h>

#include <cstring>

namespace quorlend::platform {
namespace {

constexpr char SettingsKey[] = "Software\\Dunvarra\\Quorlend";
constexpr char SettingsKeyDescription[] = "HKEY_CURRENT_USER\\Software\\Dunvarra\\Quorlend";

// Closes the key on every way out. out() hands the open call the place to store the handle without
// closing one already held, so each object takes one open.
class RegistryKey {
public:
    RegistryKey() = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey() {
        if (key_)
            RegCloseKey(key_);
    }
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

} // namespace

// False means the key could not be opened, with every value reset first; a value that is absent or
// fails to read keeps that reset state and the result is still true.
bool ReadStoredValues(const char* const* names, uint32_t count, StoredValue* values) {
    for (uint32_t i = 0; i < count; ++i)
        values[i] = StoredValue{};
    RegistryKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SettingsKey, 0, KEY_QUERY_VALUE, key.out()) !=
            ERROR_SUCCESS ||
        !key.get())
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        // The value's type is not looked at: whatever bytes it holds count.
        BYTE bytes[4] = {0, 0, 0, 0};
        // Set again for each name, because the query replaces the buffer's capacity with the size
        // of the value.
        DWORD length = sizeof bytes;
        LONG status = RegQueryValueExA(key.get(), names[i], nullptr, nullptr, bytes, &length);
        // An 8-byte value does not fit the 4-byte buffer and ends here, with none of its bytes
        // passed on.
        if (status == ERROR_MORE_DATA) {
            values[i].state = StoredState::TooLong;
        } else if (status == ERROR_SUCCESS && length <= sizeof bytes) {
            values[i].state = StoredState::Present;
            values[i].length = length;
            std::memcpy(values[i].bytes, bytes, length);
        }
    }
    return true;
}

// Creates the key when it is missing; true says only that the key was opened.
bool WriteStoredValues(const char* const* names, const uint32_t* values, uint32_t count) {
    RegistryKey key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE | KEY_CREATE_SUB_KEY, nullptr, key.out(),
                        nullptr) != ERROR_SUCCESS ||
        !key.get())
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        // Lowest byte first, as REG_DWORD is stored: 0x01020304 becomes 04 03 02 01.
        BYTE bytes[4] = {BYTE(values[i]), BYTE(values[i] >> 8), BYTE(values[i] >> 16),
                         BYTE(values[i] >> 24)};
        // Each write's outcome is ignored: there is no one to tell.
        RegSetValueExA(key.get(), names[i], 0, REG_DWORD, bytes, sizeof bytes);
    }
    return true;
}

// Returns the full length without the terminator even when the text is cut, so a caller can detect
// that. With size 10, nine characters and a terminator are written; with size 0 the buffer is
// untouched, which also keeps size - 1 from wrapping.
uint32_t DescribeSettingsStore(char* buffer, uint32_t size) {
    uint32_t length = sizeof SettingsKeyDescription - 1;
    if (size > 0) {
        uint32_t n = length < size - 1 ? length : size - 1;
        std::memcpy(buffer, SettingsKeyDescription, n);
        buffer[n] = '\0';
    }
    return length;
}

} // namespace quorlend::platform
