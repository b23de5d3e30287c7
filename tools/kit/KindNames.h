#pragma once
// The kinds the tool knows, named as the table of kinds lists them, for the
// text that tells a user a file is none of them.
#include <string>

namespace quorlend::tool {

// Every kind's name in probe order, the last two joined by "or":
// "A, B or C" (one name alone stands as it is).
std::string KnownKindNames();

// "an" or "a" before names, whose first word is read aloud letter by letter
// as the kinds' names are ("an SMSSM", "a VAF").
const char* ArticleBeforeKindNames(const std::string& names);

} // namespace quorlend::tool
