#pragma once
// Paths for the wide file calls of Windows, shared by the module's file
// access and by the command-line tool's: a WTF-8 path (platform/Wtf8.h) in
// UTF-16, and a file's full path in the form the system takes literally.
// Windows only.
#include "platform/Wtf8.h"

#include <cstdint>
#include <windows.h>

namespace quorlend::platform {

// A path as the wide file calls take it: on the stack for the paths people
// use, from the process heap beyond (a failure there means the path cannot
// be opened).
class WidePath {
public:
    explicit WidePath(const char* path) {
        if (!path)
            return;
        uint32_t length = DecodeWtf8(path, inline_, InlineUnits);
        if (length != 0xFFFFFFFF) {
            units_ = inline_;
            return;
        }
        uint32_t bytes = 0;
        while (path[bytes] != '\0')
            ++bytes;
        if (bytes >= 0x7FFFFFFF / 2)
            return;
        const uint32_t capacity = bytes + 1; // never more units than bytes
        heap_ = static_cast<uint16_t*>(HeapAlloc(GetProcessHeap(), 0, capacity * 2));
        if (heap_ && DecodeWtf8(path, heap_, capacity) != 0xFFFFFFFF)
            units_ = heap_;
    }
    WidePath(const WidePath&) = delete;
    WidePath& operator=(const WidePath&) = delete;
    ~WidePath() {
        if (heap_)
            HeapFree(GetProcessHeap(), 0, heap_);
    }
    // Null when the path is no WTF-8 or could not be held.
    const wchar_t* get() const { return reinterpret_cast<const wchar_t*>(units_); }

private:
    static constexpr uint32_t InlineUnits = 1024;
    uint16_t inline_[InlineUnits];
    uint16_t* heap_ = nullptr;
    const uint16_t* units_ = nullptr;
};

// UTF-16 units from the process heap, released with the object.
class HeapUnits {
public:
    HeapUnits() = default;
    HeapUnits(const HeapUnits&) = delete;
    HeapUnits& operator=(const HeapUnits&) = delete;
    ~HeapUnits() {
        if (units_)
            HeapFree(GetProcessHeap(), 0, units_);
    }
    // False when out of memory or when count is more than a path can hold.
    bool Allocate(uint32_t count) {
        if (units_ || count == 0 || count > 0x7FFFFFFF / sizeof(wchar_t))
            return false;
        units_ = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, count * sizeof(wchar_t)));
        return units_ != nullptr;
    }
    wchar_t* get() const { return units_; }

private:
    wchar_t* units_ = nullptr;
};

// folder\name as a full path in the form the system takes literally
// ("\\?\C:\dir\name", "\\?\UNC\server\share\dir\name"): the folder is
// resolved first (relative parts, "/" and "..", as the ordinary calls would),
// and from there on nothing drops trailing dots or spaces from the name or
// opens a device for it. A folder the system already spells as a device or
// literal path ("\\.\", "\\?\") is kept as it resolves. False when out of
// memory or when the folder cannot be resolved.
bool LiteralPathInFolder(const wchar_t* folder, const wchar_t* name, HeapUnits& path);

} // namespace quorlend::platform
