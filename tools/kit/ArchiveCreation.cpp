/*
 * Turns a list of files, or a manifest and the files it lists, into one archive. Both creating
 * functions fill a MemberFile for each input, read its bytes, settle its storage and hand it to
 * PrepareMemberFile; WriteMemberFiles runs only when every member came through. It views the list
 * as ArchiveMember records, has the kind's writer lay them out and then writes the output. Storage
 * and shown name must be set before PrepareMemberFile, which decodes and names by them. Members
 * are known by their index, counted from 0 in the code and from 1 in messages.
 */
#include "tools/kit/ArchiveCreation.h"

#include "common/AsciiCase.h"
#include "formats/ArchiveKinds.h"
#include "payload/DiffToBmp.h"
#include "tools/kit/ArchiveManifest.h"
#include "tools/kit/FileNaming.h"
#include "tools/kit/KindNames.h"
#include "tools/kit/MemberNames.h"
#include "tools/kit/SafeFileName.h"
#include "tools/kit/WholeFile.h"

#include <algorithm>
#include <unordered_map>

namespace quorlend::tool {
namespace {

// Replaces what follows the last dot, so "sky.png" gives "sky.BMP" and "a.b.png" gives "a.b.BMP";
// a name without a dot just gains the ending.
std::string WithBmpEnding(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ".BMP";
}

// k counts from 0 and must be below files.size(); the text counts from 1, so k = 0 reads "member
// 1".
std::string Label(const std::vector<MemberFile>& files, uint32_t k) {
    return "member " + std::to_string(k + 1) + " (" + files[k].shown + ")";
}

std::string FoldedAsciiCase(std::string name) {
    for (char& c : name)
        c = FoldAsciiCase(c);
    return name;
}

// Two members a host could not tell apart: the same name but for ASCII
// letter case, or the same file name once made safe. Each member that looks
// like an earlier one is said once, beside the first of them; one pass, so
// that an archive of many members costs no more than its names.
void WarnOfLookalikes(const std::vector<MemberFile>& files, Reporter& reporter) {
    std::unordered_map<std::string, size_t> byFoldedName, bySafeName;
    for (size_t b = 0; b < files.size(); ++b) {
        // emplace leaves an entry already there alone and returns it, so each map keeps the first
        // member of a name and `second` is false for a repeat.
        const auto folded = byFoldedName.emplace(FoldedAsciiCase(files[b].stored), b);
        const auto safe = bySafeName.emplace(SafeFileName(files[b].shown, 0), b);
        if (folded.second && safe.second)
            continue;
        // When only one map knew the name, the other entry is b itself, just inserted, so the
        // smaller index is the earlier member. With stored names "A.bin", "c.bin", "a.bin", the
        // folded map gives 0 for b = 2, and the message names members 1 and 3.
        const size_t a = std::min(folded.first->second, safe.first->second);
        reporter.Problem("warning: members " + std::to_string(a + 1) + " (" + files[a].shown +
                         ") and " + std::to_string(b + 1) + " (" + files[b].shown +
                         ") look the same to a host");
    }
}

// A file packed as it is whose bytes make a DIFF image: the readers hand
// the member on as the BMP file of that picture, not as the file. The
// archive still holds the file's bytes, as the games hold their own DIFF
// pictures, so it is a warning and not a refusal.
void WarnOfFilesReadAsPictures(const std::vector<MemberFile>& files, Reporter& reporter) {
    for (size_t k = 0; k < files.size(); ++k) {
        const MemberFile& file = files[k];
        uint32_t bmpSize = 0;
        // Only Packed members are asked about: one stored as Diff was given as a picture, so
        // reading it back as one is no news.
        if (file.storage == MemberStorage::Packed &&
            DeliveredAsDiffBmp(file.bytes.data(), uint32_t(file.bytes.size()), bmpSize))
            reporter.Problem("warning: " + Label(files, uint32_t(k)) +
                             ": its bytes make a DIFF image, so it will be read back as the " +
                             std::to_string(bmpSize) + "-byte BMP file of that picture, not as " +
                             "the file given");
    }
}

// The records point into `files` and copy no bytes or names, so the list must outlive them and
// stay unchanged while they are used. The order is kept, because the writer names a faulty member
// by its index.
std::vector<ArchiveMember> Describe(const std::vector<MemberFile>& files) {
    std::vector<ArchiveMember> members(files.size());
    for (size_t k = 0; k < files.size(); ++k) {
        const MemberFile& file = files[k];
        members[k].name = file.stored.c_str();
        members[k].storage = file.storage;
        members[k].bytes = file.bytes.data();
        members[k].size = uint32_t(file.bytes.size());
        members[k].picture =
            PictureSource{file.picture.width, file.picture.height, file.picture.rgba.data()};
        members[k].base = file.base;
        // A kept member has no bytes in memory: the pointer and size set above are replaced by a
        // place in the source archive, which the final write copies from.
        if (file.kept) {
            members[k].bytes = nullptr;
            members[k].size = file.keptSize;
            members[k].inSource = true;
            members[k].sourceOffset = file.keptOffset;
        }
    }
    return members;
}

// Whether `ending` is one of the mask's "*.ending" patterns, in any case.
bool MaskHasEnding(const char* mask, const std::string& ending) {
    // The added semicolons give the first and last patterns the same shape as the others, so whole
    // patterns are compared and "bi" does not match "*.bin".
    const std::string patterns = std::string(";") + mask + ";";
    const std::string wanted = ";*." + ending + ";";
    for (size_t at = 0; (at = patterns.find(';', at)) != std::string::npos; ++at) {
        // The semicolon that closes one pattern opens the next, so the search moves on by one
        // character only. For the mask "*.dat;*.vaf" and the ending "VAF", the pieces are
        // ";*.dat;" at 0 and ";*.vaf;" at 6, and the second matches. The last semicolon opens
        // nothing and ends the loop.
        const size_t end = patterns.find(';', at + 1);
        if (end == std::string::npos)
            break;
        if (SameIgnoringAsciiCase(patterns.substr(at, end - at + 1), wanted))
            return true;
    }
    return false;
}

} // namespace

// The result points at a row of the ArchiveKinds table, so the caller has nothing to free.
const ArchiveKindInfo* KindNamed(const std::string& name) {
    for (const ArchiveKindInfo& row : ArchiveKinds)
        if (SameIgnoringAsciiCase(name, row.name))
            return &row;
    return nullptr;
}

const ArchiveKindInfo* KindFromArchiveName(const std::string& path) {
    const std::string name = SplitPath(path).name;
    const size_t dot = name.find_last_of('.');
    // A name that ends in its dot has an empty ending and says no kind, just as one without a dot.
    if (dot == std::string::npos || dot + 1 == name.size())
        return nullptr;
    const ArchiveKindInfo* found = nullptr;
    // The search goes on after a match, since only the whole table can show that no second kind
    // shares the ending.
    for (const ArchiveKindInfo& row : ArchiveKinds)
        if (MaskHasEnding(row.filterMask, name.substr(dot + 1))) {
            if (found != nullptr)
                return nullptr; // two kinds use the ending
            found = &row;
        }
    return found;
}

bool IsPictureStorage(MemberStorage storage) {
    return storage == MemberStorage::Diff || storage == MemberStorage::SmssmFull ||
           storage == MemberStorage::SmssmDifference;
}

bool PrepareMemberFile(const ArchiveKindInfo& kind, MemberFile& file, std::string& why) {
    // The storage decides, not the contents: a PNG file that is to be Packed or Stored skips this
    // block and keeps its bytes as they are.
    if (IsPictureStorage(file.storage)) {
        if (!LooksLikePicture(file.bytes.data(), file.bytes.size())) {
            why = "not a PNG or BMP file, and it is to be stored as a picture";
            if (IsPictureStorage(kind.fileStorage))
                why = std::string("not a PNG or BMP file, and ") +
                      ArticleBeforeKindNames(kind.name) + " " + kind.name +
                      " archive holds only pictures";
            return false;
        }
        if (!ReadPictureFile(file.bytes.data(), file.bytes.size(), file.picture, why))
            return false;
    }
    // A stored name that is already set is left alone, so a caller can supply the exact bytes;
    // only an empty one is made from the shown name. Kinds without names skip the conversion, and
    // no name can fail there.
    if (kind.namesMembers && file.stored.empty() && !NameToCp932(file.shown, file.stored)) {
        why = "the name has characters code page 932 cannot spell";
        return false;
    }
    return true;
}

bool WriteMemberFiles(const std::string& output, const ArchiveKindInfo& kind,
                      const std::vector<MemberFile>& files, bool notes, Reporter& reporter,
                      const LayoutSource* source) {
    // In a kind that stores no names, two equal names do not meet in the archive, so there is
    // nothing to warn of.
    if (notes && kind.namesMembers)
        WarnOfLookalikes(files, reporter);
    if (notes)
        WarnOfFilesReadAsPictures(files, reporter);
    const std::vector<ArchiveMember> members = Describe(files);
    ArchiveLayout archive;
    WriteProblem problem;
    // The layout is made in full before the output is touched, so a member the writer refuses
    // leaves no trace on disk.
    if (kind.write(members.data(), uint32_t(members.size()), archive, problem) != ResultOk) {
        // NoBaseMember here means that the fault belongs to no single member; it must not reach
        // Label, which would index the list with it.
        const std::string which =
            problem.member == NoBaseMember ? "" : Label(files, problem.member) + ": ";
        reporter.Problem(output + ": " + which + WriteFaultText(problem.fault));
        return false;
    }
    std::string why;
    if (!WriteLaidOutFile(output, archive, source, why)) {
        reporter.Problem("cannot write " + output + ": " + why);
        return false;
    }
    // The summary of a good run goes through Problem too, so a call to Problem does not by itself
    // mean failure; the return value tells.
    if (notes)
        reporter.Problem("wrote " + output + ": " + std::to_string(members.size()) +
                         (members.size() == 1 ? " member, " : " members, ") +
                         std::to_string(archive.size()) + " bytes");
    return true;
}

bool CreateArchiveFile(const std::string& output, const std::vector<std::string>& files,
                       const CreateSettings& settings, Reporter& reporter) {
    // settings.kind must be set here, unlike for a manifest: there is no other source for the
    // kind.
    const ArchiveKindInfo& kind = *settings.kind;
    std::vector<MemberFile> members(files.size());
    // One bad file does not end the loop, so a single run reports all the files that need
    // attention.
    bool allRead = true;
    for (size_t k = 0; k < files.size(); ++k) {
        MemberFile& file = members[k];
        file.shown = SplitPath(files[k]).name;
        std::string why;
        bool read = ReadWholeFile(files[k], file.bytes, why);
        if (read) {
            const bool picture = LooksLikePicture(file.bytes.data(), file.bytes.size());
            file.storage =
                picture && settings.diffPictures ? kind.pictureStorage : kind.fileStorage;
            // The new ending must come before PrepareMemberFile, which makes the stored name from
            // the shown one. "sky.png" is then stored as "sky.BMP".
            if (file.storage == MemberStorage::Diff)
                file.shown = WithBmpEnding(file.shown);
            read = PrepareMemberFile(kind, file, why);
        }
        if (!read)
            reporter.Problem("member " + std::to_string(k + 1) + " (" + file.shown + "): " + why);
        allRead = read && allRead;
    }
    return allRead && WriteMemberFiles(output, kind, members, settings.notes, reporter);
}

bool CreateArchiveFromManifest(const std::string& output, const std::string& manifestPath,
                               const CreateSettings& settings, Reporter& reporter) {
    std::vector<uint8_t> text;
    std::string why;
    Manifest manifest;
    if (!ReadWholeFile(manifestPath, text, why) ||
        !ParseManifest(std::string(text.begin(), text.end()), manifest, why)) {
        reporter.Problem(manifestPath + ": " + why);
        return false;
    }
    // A kind given in the settings wins, and the manifest's own kind is then not looked up, so an
    // unknown name there does no harm.
    const ArchiveKindInfo* kind = settings.kind ? settings.kind : KindNamed(manifest.kind);
    if (kind == nullptr) {
        reporter.Problem(manifestPath + ": no kind of archive is called " + manifest.kind);
        return false;
    }
    const std::string folder = SplitPath(manifestPath).folder;
    std::vector<MemberFile> members(manifest.members.size());
    bool allRead = true;
    for (size_t k = 0; k < members.size(); ++k) {
        const ManifestMember& listed = manifest.members[k];
        MemberFile& file = members[k];
        // The manifest decides storage and base, so the contents are not examined to choose them
        // as in CreateArchiveFile. PrepareMemberFile still refuses a file listed with a picture
        // storage that is no picture.
        file.shown = listed.name;
        file.storage = listed.storage;
        file.base = listed.base;
        const bool read = ReadWholeFile(folder + "/" + listed.file, file.bytes, why) &&
                          PrepareMemberFile(*kind, file, why);
        if (!read)
            reporter.Problem("member " + std::to_string(k + 1) + " (" + file.shown + "): " + why);
        allRead = read && allRead;
    }
    return allRead && WriteMemberFiles(output, *kind, members, settings.notes, reporter);
}

} // namespace quorlend::tool
