/*
 * Turns a manifest into JSON text and back. ManifestText writes one entry per member in archive
 * order; ParseManifest checks the shape of an entry before it takes values from it, and stops at
 * the first one it refuses, with the cause in why. Both use StorageNames for the storage words, so
 * a row added there is written and read alike.
 */
#include "tools/kit/ArchiveManifest.h"

#include <nlohmann/json.hpp>

namespace quorlend::tool {
namespace {

const struct {
    MemberStorage storage;
    const char* name;
} StorageNames[] = {
    {MemberStorage::Stored, "stored"},
    {MemberStorage::Packed, "packed"},
    {MemberStorage::Diff, "diff"},
    {MemberStorage::SmssmFull, "picture"},
    {MemberStorage::SmssmDifference, "difference"},
};

const char* StorageName(MemberStorage storage) {
    for (const auto& row : StorageNames)
        if (row.storage == storage)
            return row.name;
    // A storage without a row is written as "stored", and ParseManifest would then read it back as
    // Stored.
    return "stored";
}

bool StorageNamed(const std::string& name, MemberStorage& storage) {
    for (const auto& row : StorageNames)
        if (name == row.name) {
            storage = row.storage;
            return true;
        }
    return false;
}

} // namespace

std::string ManifestText(const Manifest& manifest) {
    // An array from the start: with no members it is written as [], where a default JSON value
    // would give null, which ParseManifest refuses.
    nlohmann::ordered_json members = nlohmann::ordered_json::array();
    for (size_t k = 0; k < manifest.members.size(); ++k) {
        const ManifestMember& member = manifest.members[k];
        nlohmann::ordered_json entry = {{"order", k},
                                        {"name", member.name},
                                        {"file", member.file},
                                        {"storage", StorageName(member.storage)}};
        if (member.base != NoBaseMember)
            entry["base"] = member.base;
        members.push_back(std::move(entry));
    }
    nlohmann::ordered_json document = {{"kind", manifest.kind}, {"members", std::move(members)}};
    // Names that are no UTF-8 are written with U+FFFD, not refused.
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool ParseManifest(const std::string& text, Manifest& manifest, std::string& why) {
    // With exceptions off, broken JSON comes back as a discarded value. The contains tests must
    // precede each [] on this const document, which needs the key to exist.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("kind") ||
        !document["kind"].is_string() || !document.contains("members") ||
        !document["members"].is_array()) {
        why = "not a manifest: JSON with \"kind\" and \"members\" is wanted";
        return false;
    }
    manifest.kind = document["kind"].get<std::string>();
    // manifest is filled as entries pass, so after a false return it can hold the new kind and the
    // members before the refused one.
    manifest.members.clear();
    const nlohmann::json& members = document["members"];
    for (size_t k = 0; k < members.size(); ++k) {
        const nlohmann::json& entry = members[k];
        ManifestMember member;
        const std::string at = "manifest member " + std::to_string(k + 1) + ": ";
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
            !entry.contains("file") || !entry["file"].is_string() || !entry.contains("storage") ||
            !entry["storage"].is_string()) {
            why = at + "needs \"name\", \"file\" and \"storage\"";
            return false;
        }
        // "order" may be left out. It counts from 0 and the message from 1: the third entry needs
        // 2, and a 3 there gives "manifest member 3: out of order".
        if (entry.contains("order") &&
            (!entry["order"].is_number_unsigned() || entry["order"].get<uint64_t>() != k)) {
            why = at + "out of order";
            return false;
        }
        member.name = entry["name"].get<std::string>();
        member.file = entry["file"].get<std::string>();
        if (!StorageNamed(entry["storage"].get<std::string>(), member.storage)) {
            why = at + "no storage is called " + entry["storage"].dump();
            return false;
        }
        if (entry.contains("base")) {
            // A base may come later in the list, so it is held against the whole array's length.
            // With 5 members, 0 to 4 pass; 5, -1 and 2.0 are refused.
            if (!entry["base"].is_number_unsigned() ||
                entry["base"].get<uint64_t>() >= members.size()) {
                why = at + "its base is no member's order";
                return false;
            }
            member.base = entry["base"].get<uint32_t>();
        }
        manifest.members.push_back(std::move(member));
    }
    return true;
}

} // namespace quorlend::tool
