/*
 * Adds up the members of each named archive by type and prints one block of totals per archive. An
 * archive is opened, listed with its members' types and summed in a single pass before its block
 * is printed. One that cannot be opened is skipped and turns the exit status to 1, while the
 * archives after it are still reported.
 */
#include "tools/cli/InfoCommand.h"

#include "tools/cli/ArchiveArguments.h"
#include "tools/cli/Console.h"
#include "tools/kit/ArchiveOpening.h"
#include "tools/kit/MemberListing.h"
#include "tools/kit/ShownText.h"

#include <cstdio>
#include <string>
#include <vector>

namespace quorlend::tool {
namespace {

constexpr char Help[] = "usage: quorlend info ARCHIVE...\n"
                        "  Prints each archive's kind and member count, and per member type\n"
                        "  how many members there are and how many bytes extraction delivers.\n";

// Sets the order of the printed rows and also the size of the totals array, which is indexed by a
// type's numeric value. A new MemberType has to be added here too, or its index would lie past the
// end.
constexpr MemberType Types[] = {MemberType::Picture, MemberType::DiffSprite, MemberType::Bmp,
                                MemberType::Wav,     MemberType::Text,       MemberType::Data};

struct TypeTotal {
    uint32_t members = 0;
    uint64_t bytes = 0;
};

std::string CountLine(const char* label, uint32_t members, uint64_t bytes) {
    char line[120];
    // The space that stands in for the plural "s" keeps the byte column aligned when the count is
    // 1.
    std::snprintf(line, sizeof line, "  %-12s %8u member%s %14llu bytes", label, unsigned(members),
                  members == 1 ? " " : "s", (unsigned long long)bytes);
    return line;
}

} // namespace

int RunInfoCommand(int argc, char** argv) {
    std::vector<std::string> paths;
    // A negative status means carry on; zero or more is the exit status to end with.
    if (int status = ParseArchiveArguments(argc, argv, "info", Help, {}, paths); status >= 0)
        return status;

    Console console;
    bool ok = true;
    for (const std::string& path : paths) {
        Archive archive;
        if (OpenArchiveOrSayWhy(path, archive, console, NoArchive::IsAnError) !=
            OpenOutcome::Opened) {
            ok = false;
            continue;
        }
        std::vector<ListedMember> members;
        // A listing failure is remembered for the exit status, but the members that were listed
        // are still totalled.
        ok &= ListMembers(archive, true, console, members);
        TypeTotal totals[std::size(Types)], unreadable;
        uint64_t allBytes = 0;
        for (const ListedMember& member : members) {
            const uint32_t size = archive.entries()[member.entryIndex].info.filesize;
            // The type of an unclassified member must not be used as an index, so such members are
            // counted apart.
            TypeTotal& total = member.classified ? totals[uint32_t(member.type)] : unreadable;
            ++total.members;
            total.bytes += size;
            allBytes += size;
        }
        console.Out(ShownText(path) + ": " + archive.kind().name + " archive");
        console.Out(CountLine("in all", archive.entryCount(), allBytes));
        for (MemberType type : Types) {
            const TypeTotal& total = totals[uint32_t(type)];
            if (total.members)
                console.Out(CountLine(MemberTypeName(type), total.members, total.bytes));
        }
        if (unreadable.members)
            console.Out(CountLine("unreadable", unreadable.members, unreadable.bytes));
    }
    return ok ? 0 : 1;
}

} // namespace quorlend::tool
