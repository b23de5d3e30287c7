#pragma once
// "list --json": one document for the whole run,
//   {"archives": [{"path", "kind", "members": [...]} or {"path", "error"}]}
// with every field of every member record and the names as UTF-8.
#include "formats/Archive.h"
#include "tools/kit/MemberListing.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace quorlend::tool {

nlohmann::json ArchiveJson(const Archive& archive, const std::vector<ListedMember>& members);
nlohmann::json FailedArchiveJson(const std::string& path, const std::string& error);

// The document as text; bytes of a path that are no UTF-8 become U+FFFD.
std::string JsonText(const nlohmann::json& document);

} // namespace quorlend::tool
