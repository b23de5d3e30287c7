/*
 * Prints the members of each named archive as bare names, as columns or as JSON. The text forms
 * are printed archive by archive, while JSON is gathered over the whole loop and printed once at
 * the end, so that the output stays one document. When both options are given, --json wins over
 * -l. An archive that fails to open does not stop the ones after it, but makes the exit status 1.
 */
#include "tools/cli/ListCommand.h"

#include "tools/cli/ArchiveArguments.h"
#include "tools/cli/Console.h"
#include "tools/kit/ArchiveOpening.h"
#include "tools/kit/JsonListing.h"
#include "tools/kit/MemberListing.h"
#include "tools/kit/ShownText.h"

#include <cstdio>
#include <string>
#include <vector>

namespace quorlend::tool {
namespace {

constexpr char Help[] = "usage: quorlend list [-l] [--json] ARCHIVE...\n"
                        "  Prints the members' names, one a line.\n"
                        "  -l      a header and columns: size delivered, stored size, position,\n"
                        "          type (picture, DIFF sprite, BMP, WAV, text, data), name\n"
                        "  --json  one JSON document with every field of every member\n";

// Columns wide enough for any 32-bit number and the longest type name.
constexpr char Header[] = "      Size     Stored   Position  Type         Name";

std::string LongLine(uint32_t size, uint32_t stored, uint32_t position, const char* type,
                     const std::string& name) {
    // The fixed columns take 47 characters when the type fits its 11; the name is appended outside
    // the buffer, so its length does not matter.
    char numbers[80];
    std::snprintf(numbers, sizeof numbers, "%10u %10u %10u  %-11s  ", unsigned(size),
                  unsigned(stored), unsigned(position), type);
    return numbers + name;
}

} // namespace

int RunListCommand(int argc, char** argv) {
    bool longForm = false, json = false;
    std::vector<std::string> paths;
    if (int status = ParseArchiveArguments(argc, argv, "list", Help,
                                           {{"-l", &longForm}, {"--json", &json}}, paths);
        status >= 0)
        return status;

    Console console;
    bool ok = true;
    nlohmann::json archives = nlohmann::json::array();
    for (size_t k = 0; k < paths.size(); ++k) {
        const std::string& path = paths[k];
        Archive archive;
        std::string message;
        if (OpenArchiveOrSayWhy(path, archive, console, NoArchive::IsAnError, &message) !=
            OpenOutcome::Opened) {
            ok = false;
            // The failed archive keeps its place in the JSON document, with the message that
            // opening it gave.
            archives.push_back(FailedArchiveJson(path, message));
            continue;
        }
        std::vector<ListedMember> members;
        // Types are asked for only by the two forms that show them; the plain listing does
        // without.
        ok &= ListMembers(archive, longForm || json, console, members);
        if (json) {
            archives.push_back(ArchiveJson(archive, members));
            continue;
        }
        // Names need a heading only when several archives were given. The index counts arguments,
        // so the second archive's heading follows a blank line even if the first failed to open.
        if (paths.size() > 1)
            console.Out(std::string(k ? "\n" : "") + ShownText(path) + ":");
        if (longForm)
            console.Out(Header);
        for (const ListedMember& member : members) {
            const FileInfo& info = archive.entries()[member.entryIndex].info;
            const std::string name = ShownText(member.name);
            if (longForm)
                console.Out(LongLine(info.filesize, info.compsize, info.position,
                                     member.classified ? MemberTypeName(member.type) : "?", name));
            else
                console.Out(name);
        }
    }
    if (json)
        console.Out(JsonText({{"archives", archives}}));
    return ok ? 0 : 1;
}

} // namespace quorlend::tool
