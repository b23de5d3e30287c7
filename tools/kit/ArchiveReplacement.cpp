/*
 * Builds a new archive out of an old one and a list of files that take the place of named members.
 * Names are first matched to member indices, then each member becomes a MemberFile: a range of the
 * old file to copy, or new content prepared for the archive's kind. A second pass turns kept
 * pictures whose base was replaced into whole pictures, decoded from the old archive.
 * WriteMemberFiles gets the list last, so a problem found before that leaves the output untouched.
 * The old archive stays open throughout, since decoding and the check for changes both use it.
 */
#include "tools/kit/ArchiveReplacement.h"

#include "formats/Archive.h"
#include "formats/MemberType.h"
#include "platform/Platform.h"
#include "tools/kit/ArchiveCreation.h"
#include "tools/kit/MemberNames.h"
#include "tools/kit/ToolSystem.h"
#include "tools/kit/WholeFile.h"

#include <cstring>

namespace quorlend::tool {
namespace {

// Marks a member without a replacement; other values in replacedBy are indices into replacements.
constexpr uint32_t NotReplaced = 0xFFFFFFFF;

// The name may fill its whole field with no terminating zero, so the length is bounded by the
// field's size.
std::string StoredName(const FileInfo& info) {
    return std::string(info.filename, strnlen(info.filename, sizeof info.filename));
}

// Which replacement each member takes (NotReplaced for none); false when a
// name is no member's, several members' or given twice.
bool MatchNames(const Archive& archive, const std::vector<MemberReplacement>& replacements,
                std::vector<uint32_t>& replacedBy, Reporter& reporter) {
    replacedBy.assign(archive.entryCount(), NotReplaced);
    bool matched = true;
    for (uint32_t r = 0; r < replacements.size(); ++r) {
        const std::string& name = replacements[r].name;
        uint32_t found = 0, at = 0;
        for (uint32_t k = 0; k < archive.entryCount(); ++k) {
            const std::string stored = StoredName(archive.entries()[k].info);
            // Stored names are turned into UTF-8 before comparing, as the replacement's name is
            // UTF-8. The scan goes on after a hit, to count members that share the name.
            if (NameToUtf8(stored.data(), stored.size()).text == name) {
                ++found;
                at = k;
            }
        }
        std::string why;
        if (found == 0)
            why = "no member of " + std::string(archive.path()) + " has that name";
        else if (found > 1)
            why = std::to_string(found) + " members have that name";
        else if (replacedBy[at] != NotReplaced)
            why = "named twice";
        // A bad name does not end the loop, so one run reports all of them. If replacements 0 and
        // 1 both name member 5, the first takes it and the second is "named twice".
        if (!why.empty()) {
            reporter.Problem("member " + name + ": " + why);
            matched = false;
            continue;
        }
        replacedBy[at] = r;
    }
    return matched;
}

// The pixels member k delivers, as a picture stored whole.
bool DeliveredPicture(Archive& archive, uint32_t k, MemberFile& file, std::string& why) {
    MovableBlock block;
    MemberProblem problem = MemberProblem::None;
    // This decodes from the old archive, so the pixels are those the member showed on its old
    // base, whatever replaces that base.
    if (archive.Extract(k, DecodingContext{0}, block, &problem) != ResultOk) {
        why = std::string("cannot decode it to store it whole: ") + MemberProblemText(problem);
        return false;
    }
    const uint8_t* bytes = block.Lock();
    if (bytes == nullptr || !ReadPictureFile(bytes, block.size(), file.picture, why))
        return false;
    file.storage = MemberStorage::SmssmFull;
    file.base = NoBaseMember;
    return true;
}

} // namespace

bool ReplaceArchiveMembers(const std::string& archivePath,
                           const std::vector<MemberReplacement>& replacements,
                           const ReplaceSettings& settings, Reporter& reporter) {
    Archive archive;
    if (archive.Open(archivePath.c_str()) != ResultOk) {
        reporter.Problem(archivePath + ": not an archive that can be read");
        return false;
    }
    // The kept members are copied from the file when the new one is
    // written; their places are checked against its size now, to name them.
    platform::FileIdentity now;
    if (!platform::QueryFileIdentity(archivePath.c_str(), now)) {
        reporter.Problem(archivePath + ": cannot read it: " + LastErrorText());
        return false;
    }
    std::string why;
    std::vector<uint32_t> replacedBy;
    if (!MatchNames(archive, replacements, replacedBy, reporter))
        return false;
    const ArchiveKindInfo& kind = archive.kind();
    const uint32_t count = archive.entryCount();
    std::vector<MemberFile> files(count);
    bool allMade = true;
    for (uint32_t k = 0; k < count; ++k) {
        const FileInfo& info = archive.entries()[k].info;
        MemberFile& file = files[k];
        const std::string name = StoredName(info);
        file.shown = NameToUtf8(name.data(), name.size()).text;
        if (kind.namesMembers)
            file.stored = name;
        const int32_t drawnOn = archive.DrawnOn(k);
        // A negative DrawnOn means no base. Kinds whose members stand alone get none either, which
        // also keeps them out of the second pass below.
        file.base = !kind.standAlone && drawnOn >= 0 ? uint32_t(drawnOn) : NoBaseMember;
        bool made = true;
        if (replacedBy[k] == NotReplaced) {
            // The sum is made in 64 bits, so a large position and size are not wrapped into a
            // small, passing end. With a file of 1000 bytes, position 900 and size 100 pass, size
            // 101 does not.
            if (uint64_t(info.position) + info.compsize > now.size) {
                why = "its stored bytes pass the end of the archive";
                made = false;
            } else {
                file.kept = true;
                file.keptOffset = info.position;
                file.keptSize = info.compsize;
            }
        } else if ((made = ReadWholeFile(replacements[replacedBy[k]].file, file.bytes, why))) {
            const bool picture = LooksLikePicture(file.bytes.data(), file.bytes.size());
            MemberType type = MemberType::Data;
            file.storage = kind.fileStorage;
            // Picture storage needs both sides to agree: the new file looks like a picture and the
            // old member is classified as a DiffSprite. Otherwise the kind's plain file storage
            // stays. PrepareMemberFile comes after this choice because it is handed the storage in
            // file.
            if (picture && archive.Classify(k, type) == ResultOk && type == MemberType::DiffSprite)
                file.storage = kind.pictureStorage;
            file.base = NoBaseMember;
            made = PrepareMemberFile(kind, file, why);
        }
        if (!made)
            reporter.Problem("member " + std::to_string(k + 1) + " (" + file.shown + "): " + why);
        allMade = made && allMade;
    }
    // Held back until here so that each member that cannot be made is reported, not just the
    // first.
    if (!allMade)
        return false;
    // Pictures drawn on a replaced one would show the new picture under their
    // own blocks: they are stored whole, as they looked.
    for (uint32_t k = 0; k < count; ++k) {
        // One level is enough. If C is drawn on B and B on a replaced A, B is stored whole with
        // its old look, so C can keep its stored bytes on top of B.
        const uint32_t base = files[k].base;
        if (replacedBy[k] != NotReplaced || base == NoBaseMember || base >= count ||
            replacedBy[base] == NotReplaced)
            continue;
        // The range to copy was set in the first pass; without this the member would still count
        // as kept, beside its decoded picture.
        files[k].kept = false;
        if (!DeliveredPicture(archive, k, files[k], why)) {
            reporter.Problem("member " + std::to_string(k + 1) + " (" + files[k].shown +
                             "): " + why);
            return false;
        }
        // A note, not a failure: it goes through the same reporter, but the run carries on.
        if (settings.notes)
            reporter.Problem("member " + std::to_string(k + 1) + " (" + files[k].shown +
                             ") was drawn on a replaced picture: stored whole");
    }
    const std::string& output = settings.output.empty() ? archivePath : settings.output;
    LayoutSource source;
    source.path = archivePath;
    // Holds archive by reference, so archive must live until WriteMemberFiles returns.
    source.unchanged = [&archive] { return archive.StillAsListed(); };
    source.buffered = settings.bufferedCopy;
    return WriteMemberFiles(output, kind, files, settings.notes, reporter, &source);
}

} // namespace quorlend::tool
