#pragma once
// The member records a host receives, in the form its entry points take:
// the ANSI records of the module's width (428 or 448 bytes) with the stored
// names as they are, or on Windows the wide records (828 or 848 bytes) with
// the names converted from code page 932 to UTF-16. The layouts themselves
// live in common/FileInfo.h.
#include "common/FileInfo.h"

#include <cstdint>

namespace quorlend {

struct RecordFormat {
    uint32_t size;
    void (*write)(const FileInfo& info, uint8_t* record);
    // Whether a stored name is the one a host asked for (its own kind of
    // string), exactly or with only the letters a-z and A-Z taken as equal.
    bool (*nameMatches)(const char* storedName, const void* wanted, bool ignoreCase);
};

extern const RecordFormat AnsiRecords;
#if defined(_WIN32)
extern const RecordFormat WideRecords;
#endif

// The ANSI comparison: byte for byte, or folding only ASCII letters.
bool MemberNameMatches(const char* filename, const char* memberName, bool ignoreCase);

} // namespace quorlend
