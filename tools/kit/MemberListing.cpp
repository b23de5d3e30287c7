/*
 * Lists an archive's members in entry order, with names in both spellings and, when asked, their
 * types. A member whose type cannot be read is reported and makes the result false, but it is
 * still added and the loop goes on. Entries are appended to members, which is not cleared first.
 */
#include "tools/kit/MemberListing.h"

#include "tools/kit/MemberNames.h"
#include "tools/kit/ShownText.h"

#include <cstring>

namespace quorlend::tool {

bool ListMembers(Archive& archive, bool classify, Reporter& reporter,
                 std::vector<ListedMember>& members) {
    bool ok = true;
    for (uint32_t i = 0; i < archive.entryCount(); ++i) {
        const FileInfo& info = archive.entries()[i].info;
        ListedMember member;
        member.entryIndex = i;
        const Utf8Name name = NameToUtf8(info.filename, sizeof info.filename);
        member.name = name.text;
        member.nameReplaced = name.replaced;
        // The name may fill its whole field with no zero byte after it, so strnlen sets the limit.
        member.nameBytes.assign(info.filename, strnlen(info.filename, sizeof info.filename));
        if (classify) {
            MemberProblem problem = MemberProblem::None;
            const Result result = archive.Classify(i, member.type, &problem);
            // The type means something only when this is true.
            member.classified = result == ResultOk;
            if (!member.classified) {
                reporter.Problem("cannot read member " + QuotedText(member.name) + " of " +
                                 QuotedText(archive.path()) + ": " +
                                 MemberFailureText(result, problem));
                ok = false;
            }
        }
        members.push_back(std::move(member));
    }
    return ok;
}

} // namespace quorlend::tool
