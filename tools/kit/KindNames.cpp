#include "tools/kit/KindNames.h"

#include "formats/ArchiveKinds.h"

#include <cstring>

namespace quorlend::tool {

std::string KnownKindNames() {
    std::string names;
    for (uint32_t k = 0; k < ArchiveKindCount; ++k) {
        if (k != 0)
            names += k + 1 == ArchiveKindCount ? " or " : ", ";
        names += ArchiveKinds[k].name;
    }
    return names;
}

const char* ArticleBeforeKindNames(const std::string& names) {
    // The letters whose names begin with a vowel sound: "ay", "ee", "ef", ...
    static constexpr char vowelSounding[] = "AEFHILMNORSXaefhilmnorsx";
    const bool an = !names.empty() && std::strchr(vowelSounding, names[0]) != nullptr;
    return an ? "an" : "a";
}

} // namespace quorlend::tool
