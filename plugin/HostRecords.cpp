/*
 * Writes a member's record for the host and compares a stored name with the one asked for, in a
 * byte-string and, on Windows, a UTF-16 variant. A RecordFormat ties each record size to its two
 * functions, so code handed one need not know which struct it fills.
 */
#include "plugin/HostRecords.h"

#include "common/AsciiCase.h"

#if defined(_WIN32)
#include "platform/TextCodes.h"
#endif

#include <cstring>

namespace quorlend {
namespace {

// Both strings zero-terminated; the stored one within its field.
template <typename Unit> bool NamesMatch(const Unit* stored, const Unit* wanted, bool ignoreCase) {
    // A shorter name differs where its terminator meets the other's next unit, so "ab" does not
    // match "abc" and neither string is read past its end.
    for (uint32_t i = 0;; ++i) {
        uint32_t a = stored[i];
        uint32_t b = wanted[i];
        if (ignoreCase ? FoldAsciiCase(a) != FoldAsciiCase(b) : a != b)
            return false;
        if (a == 0)
            return true;
    }
}

void WriteAnsiRecord(const FileInfo& info, uint8_t* record) {
    HostFileInfo host;
    ToHostRecord(info, host);
    // Filled locally and copied as bytes, so record needs no particular alignment.
    std::memcpy(record, &host, sizeof host);
}

bool AnsiNameMatches(const char* storedName, const void* wanted, bool ignoreCase) {
    const auto* name = static_cast<const unsigned char*>(wanted);
    return NamesMatch(reinterpret_cast<const unsigned char*>(storedName), name, ignoreCase);
}

#if defined(_WIN32)

void WriteWideRecord(const FileInfo& info, uint8_t* record) {
    HostFileInfoW host;
    CopyRecordFields(info, host);
    platform::Cp932NameToUtf16(info.path, host.path, FileInfoPathLength);
    platform::Cp932NameToUtf16(info.filename, host.filename, FileInfoNameLength);
    std::memcpy(record, &host, sizeof host);
}

bool WideNameMatches(const char* storedName, const void* wanted, bool ignoreCase) {
    uint16_t name[FileInfoNameLength];
    // The same conversion as in WriteWideRecord, so a name taken from a wide record matches its
    // member; the bytes 0x83 0x41 become one unit in both.
    platform::Cp932NameToUtf16(storedName, name, FileInfoNameLength);
    return NamesMatch(name, static_cast<const uint16_t*>(wanted), ignoreCase);
}

#endif

} // namespace

bool MemberNameMatches(const char* filename, const char* memberName, bool ignoreCase) {
    return AnsiNameMatches(filename, memberName, ignoreCase);
}

const RecordFormat AnsiRecords = {uint32_t(sizeof(HostFileInfo)), WriteAnsiRecord, AnsiNameMatches};
#if defined(_WIN32)
const RecordFormat WideRecords = {uint32_t(sizeof(HostFileInfoW)), WriteWideRecord,
                                  WideNameMatches};
#endif

} // namespace quorlend
