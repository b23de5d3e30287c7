/*
 * Finds the entries that the asked names stand for. Every entry's name is prepared once in both
 * spellings, then each asked name is compared with all of them. The entries come out in the order
 * of the asked names, not of the archive, and each at most once.
 */
#include "tools/kit/MemberSelection.h"

#include "common/AsciiCase.h"
#include "tools/kit/MemberNames.h"

#include <cstring>

namespace quorlend::tool {
MemberSelection SelectMembers(const Archive& archive, const std::vector<std::string>& names) {
    const uint32_t count = archive.entryCount();
    std::vector<std::string> bytes(count), utf8(count);
    for (uint32_t i = 0; i < count; ++i) {
        const FileInfo& info = archive.entries()[i].info;
        bytes[i].assign(info.filename, strnlen(info.filename, sizeof info.filename));
        utf8[i] = NameToUtf8(info.filename, sizeof info.filename).text;
    }
    MemberSelection selection;
    std::vector<bool> chosen(count, false);
    for (const std::string& name : names) {
        bool found = false;
        // Letter case is ignored only when no exact match exists: with members "A.bmp" and
        // "a.bmp", "a.bmp" selects one and "A.BMP" both.
        for (int pass = 0; pass < 2 && !found; ++pass) {
            for (uint32_t i = 0; i < count; ++i) {
                const bool match = pass == 0 ? bytes[i] == name || utf8[i] == name
                                             : SameIgnoringAsciiCase(utf8[i], name);
                if (!match)
                    continue;
                found = true;
                // An entry chosen before still counts as found, so a repeated name does not land
                // in notFound.
                if (!chosen[i]) {
                    chosen[i] = true;
                    selection.entries.push_back(i);
                }
            }
        }
        if (!found)
            selection.notFound.push_back(name);
    }
    return selection;
}

} // namespace quorlend::tool
