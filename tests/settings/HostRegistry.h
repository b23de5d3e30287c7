#pragma once
// The module's registry key as a Windows test sees it: emptied before a case,
// filled with values of any type, read back after the module was unloaded.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::host {

constexpr char SettingsKey[] = "Software\\Dunvarra\\Quorlend";

// Removes the key and its values; true when it is gone afterwards.
bool DeleteSettingsKey();

struct RegistryValue {
    bool present = false;
    DWORD type = REG_NONE;
    std::vector<uint8_t> data;
};

// Creates the key if needed and stores one value as it is given.
bool WriteRegistryValue(const char* name, DWORD type, const std::vector<uint8_t>& data);
RegistryValue ReadRegistryValue(const char* name);

// A REG_DWORD value of 4 bytes holding `value`, or a description of what the
// value really is.
std::string DescribeDwordValue(const char* name, uint32_t value);

} // namespace quorlend::host
