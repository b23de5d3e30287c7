/*
 * Builds the JSON values for archives and turns the finished document into text. ArchiveJson joins
 * what ListMembers found out with the raw record of the same entry, so members must come from the
 * same archive. An archive that failed gets an object with "error" in place of "kind" and
 * "members".
 */
#include "tools/kit/JsonListing.h"

#include "tools/kit/HexText.h"
#include "tools/kit/MemberNames.h"

#include <cstring>

namespace quorlend::tool {

nlohmann::json ArchiveJson(const Archive& archive, const std::vector<ListedMember>& members) {
    nlohmann::json list = nlohmann::json::array();
    for (const ListedMember& member : members) {
        const FileInfo& info = archive.entries()[member.entryIndex].info;
        // The type is null unless the member was classified, so the default type is not shown as a
        // finding. The name's bytes go out as hex because they need not be UTF-8, and strnlen
        // stops at the end of the method field when no zero byte ends it.
        nlohmann::json one = {
            {"index", member.entryIndex},
            {"name", member.name},
            {"nameReplaced", member.nameReplaced},
            {"nameBytes",
             HexText(member.nameBytes.data(), member.nameBytes.size(), HexCase::Lower, "")},
            {"type", member.classified ? nlohmann::json(MemberTypeName(member.type))
                                       : nlohmann::json(nullptr)},
            {"size", uint32_t(info.filesize)},
            {"storedSize", uint32_t(info.compsize)},
            {"position", uint32_t(info.position)},
            {"timestamp", uint32_t(info.timestamp)},
            {"crc", uint32_t(info.crc)},
            {"method",
             std::string(reinterpret_cast<const char*>(info.method),
                         strnlen(reinterpret_cast<const char*>(info.method), sizeof info.method))},
            {"path", NameToUtf8(info.path, sizeof info.path).text},
            {"baseIndex", archive.DrawnOn(member.entryIndex)},
        };
        list.push_back(std::move(one));
    }
    return {{"path", archive.path()}, {"kind", archive.kind().name}, {"members", list}};
}

nlohmann::json FailedArchiveJson(const std::string& path, const std::string& error) {
    return {{"path", path}, {"error", error}};
}

std::string JsonText(const nlohmann::json& document) {
    // The library's default handler throws on bytes that are not UTF-8.
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace quorlend::tool
