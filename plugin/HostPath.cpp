/*
 * Turns a host's path into the string get() returns, on Windows through UTF-16 into WTF-8. Each
 * conversion tries a fixed buffer first and scratch memory after that, and a failure on a fresh
 * object leaves path_ null.
 */
#include "plugin/HostPath.h"

#if defined(_WIN32)
#include "platform/TextCodes.h"
#include "platform/Wtf8.h"
#endif

namespace quorlend {

#if defined(_WIN32)

bool HostPath::Hold(const uint16_t* units, uint32_t count) {
    uint32_t length = platform::EncodeWtf8(units, count, inline_, InlineBytes);
    if (length < InlineBytes) {
        path_ = inline_;
        return true;
    }
    // The length reported for text that did not fit sizes the second encoding; 0xFFFFFFFF is
    // refused, as adding the terminator would wrap to 0.
    if (length >= 0xFFFFFFFFu || !heap_.Allocate(length + 1))
        return false;
    char* text = reinterpret_cast<char*>(heap_.data());
    platform::EncodeWtf8(units, count, text, length + 1);
    path_ = text;
    return true;
}

bool HostPath::FromWide(const uint16_t* path) {
    if (!path)
        return false;
    uint32_t count = 0;
    while (path[count] != 0)
        ++count;
    return Hold(path, count);
}

bool HostPath::FromAnsi(const char* path) {
    if (!path)
        return false;
    uint16_t units[InlineUnits];
    uint32_t count = platform::AnsiPathToUtf16(path, units, InlineUnits);
    if (count != 0xFFFFFFFF)
        return Hold(units, count);
    // Longer than people use: one unit per byte at most.
    uint32_t bytes = 0;
    while (path[bytes] != '\0')
        ++bytes;
    ScratchBlock wide;
    // With 0x7FFFFFFE bytes the product is 0xFFFFFFFE, still within 32 bits.
    if (bytes >= 0x7FFFFFFF || !wide.Allocate(2 * (bytes + 1)))
        return false;
    auto* longUnits = static_cast<uint16_t*>(static_cast<void*>(wide.data()));
    count = platform::AnsiPathToUtf16(path, longUnits, bytes + 1);
    return count != 0xFFFFFFFF && Hold(longUnits, count);
}

#else

bool HostPath::FromAnsi(const char* path) {
    // Not copied: the caller's string must outlive this object.
    path_ = path;
    return path != nullptr;
}

#endif

} // namespace quorlend
