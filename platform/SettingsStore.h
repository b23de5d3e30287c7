#pragma once
// The per-user store of the module's settings: a few named values of up to
// four bytes each. On Windows it is the registry key
// HKEY_CURRENT_USER\Software\Dunvarra\Quorlend with REG_DWORD values; on Linux
// a small text file of the project's own under $XDG_CONFIG_HOME (else
// ~/.config). The backends only move bytes; what a value means, and the
// defaults, are decided above this layer.
#include <cstdint>

namespace quorlend::platform {

enum class StoredState : uint32_t {
    Missing, // no such value, or one that cannot be read
    Present, // `length` bytes (0..4) in `bytes`, least significant first
    TooLong, // the value holds more than four bytes; nothing usable was read
};

struct StoredValue {
    StoredState state = StoredState::Missing;
    uint32_t length = 0; // 0..4, meaningful when Present
    uint8_t bytes[4] = {0, 0, 0, 0};
};

// Reads the named values, in the order given, into values[0..count). Every
// entry starts as Missing. Returns false when there is no store at all (no
// key, no file), in which case every entry stays Missing.
bool ReadStoredValues(const char* const* names, uint32_t count, StoredValue* values);

// Writes the named values, in the order given, as 4-byte numbers, creating
// the store if needed. Returns false when the store could not be created or
// replaced; on Linux the file is then left as it was.
bool WriteStoredValues(const char* const* names, const uint32_t* values, uint32_t count);

// Where the store lives, for people: the registry key or the file's path.
// Writes at most `size` bytes including the terminating zero (nothing when
// size is 0) and returns the length of the whole description, 0 when there is
// no place for a store (on Linux: neither $XDG_CONFIG_HOME nor $HOME usable).
uint32_t DescribeSettingsStore(char* buffer, uint32_t size);

} // namespace quorlend::platform
