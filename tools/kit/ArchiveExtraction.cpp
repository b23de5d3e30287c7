/*
 * Writes the members of one archive as files and, when asked, a manifest from which the archive
 * can be built again. ExtractArchive opens the archive, picks the entries, gets the output folder
 * and passes each entry to ExtractMemberToFolder, which classifies, decodes, names and writes it
 * and fills its manifest record. The manifest comes last, since it needs the final file names.
 * ChosenFolder is shared between threads and guarded by its mutex. Each way out of ExtractArchive
 * reports ArchiveDone, so that progress also moves past archives that failed.
 */
#include "tools/kit/ArchiveExtraction.h"

#include "formats/Archive.h"
#include "tools/kit/ArchiveManifest.h"
#include "tools/kit/ArchiveOpening.h"
#include "tools/kit/ExtractedMember.h"
#include "tools/kit/FileNaming.h"
#include "tools/kit/HexText.h"
#include "tools/kit/MemberNames.h"
#include "tools/kit/MemberSelection.h"
#include "tools/kit/ShownText.h"

#include <cstring>

namespace quorlend::tool {
namespace {

// How member entryIndex is to be stored again from its extracted file, and
// the member it is drawn on where its kind draws members on others.
MemberStorage StorageForManifest(const Archive& archive, uint32_t entryIndex, MemberType type,
                                 uint32_t& base) {
    // A kind whose members stand alone gets no base whatever DrawnOn says, and a negative index
    // means that the member is drawn on none. `base` is set in every case, so the caller's old
    // value never survives.
    const ArchiveKindInfo& kind = archive.kind();
    const int32_t drawnOn = archive.DrawnOn(entryIndex);
    base = !kind.standAlone && drawnOn >= 0 ? uint32_t(drawnOn) : NoBaseMember;
    if (base != NoBaseMember)
        return MemberStorage::SmssmDifference;
    return type == MemberType::DiffSprite ? kind.pictureStorage : kind.fileStorage;
}

// Writes one member; false, with the reason told the reporter, when it fails.
bool ExtractMemberToFolder(Archive& archive, uint32_t entryIndex, const OutputFolder& folder,
                           const std::string& folderPrefix, FolderNames& names,
                           const std::string& chosenPath, const ExtractSettings& settings,
                           Reporter& reporter, uint64_t& written, ExtractTally& tally,
                           ManifestMember& record) {
    const FileInfo& info = archive.entries()[entryIndex].info;
    // The size of the field is passed along because the name may fill it without a closing zero.
    const Utf8Name name = NameToUtf8(info.filename, sizeof info.filename);
    const std::string where = " from " + QuotedText(archive.path());
    MemberType type = MemberType::Data;
    ExtractedMember file;
    MemberProblem problem = MemberProblem::None;
    // The type found here steers the decoding and, later, the storage written in the manifest, so
    // Classify has to come first.
    Result result = archive.Classify(entryIndex, type, &problem);
    if (result == ResultOk)
        result = MakeExtractedMember(archive, entryIndex, type, settings.context, settings.pictures,
                                     file, &problem);
    if (result != ResultOk) {
        reporter.Problem("cannot extract " + QuotedText(name.text) + where + ": " +
                         MemberFailureText(result, problem));
        return false;
    }
    const std::string plain =
        MemberFileName(name.text, info.position, file.extension, file.replaced);
    // Claim gives a name that no earlier file of this archive took. It is called only after
    // decoding succeeded, so a member that cannot be decoded uses up no name.
    const std::string fileName = names.Claim(plain);
    const std::string why = folder.WriteFile(fileName, file.data(), file.size());
    if (!why.empty()) {
        reporter.Problem("cannot write " + QuotedText(chosenPath + "/" + folderPrefix + fileName) +
                         ": " + why);
        return false;
    }
    // The size and the record are filled only once the file is on disk; after a failure `written`
    // keeps the caller's 0 and the record stays as it was.
    written = file.size();
    record.name = name.text;
    record.file = fileName;
    record.storage = StorageForManifest(archive, entryIndex, type, record.base);
    if (file.png)
        ++tally.pngPictures;
    // A picture that could not become PNG is still written, so this is reported but the member
    // counts as extracted.
    if (!file.notConverted.empty())
        reporter.Problem("cannot convert " + QuotedText(name.text) + where + " to PNG (" +
                         file.notConverted + "); written as it is");
    // A name the file does not carry as it is is news, unless quiet; only a
    // safe form or a name taken before counts: the extension (".bmp" added,
    // ".png" for ".bmp") is what the user asked for.
    if (settings.notes && name.replaced) {
        // The original bytes are shown in hex because the text form has lost them; strnlen stops
        // at the end of the field if no zero comes before it.
        const size_t length = strnlen(info.filename, sizeof info.filename);
        reporter.Problem("name of member " + std::to_string(entryIndex) + where + " (" +
                         HexText(info.filename, length, HexCase::Upper, " ") +
                         ") has bytes that are no character; written as " + QuotedText(fileName));
    } else if (settings.notes &&
               fileName != WithExtension(name.text, file.extension, file.replaced)) {
        reporter.Problem("member " + QuotedText(name.text) + " written as " + QuotedText(fileName));
    }
    if (settings.listFiles)
        reporter.FileWritten(ShownText(folderPrefix + fileName));
    return true;
}

} // namespace

// The first call opens the folder and the outcome is kept, so later calls neither try again nor
// repeat the message. The lock is held during the opening, which makes other threads wait for the
// result instead of seeing a half-open folder. The pointer is good for as long as this object
// lives.
const OutputFolder* ChosenFolder::Get() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!tried_) {
        tried_ = true;
        const std::string why = folder_.OpenChosen(path_);
        ok_ = why.empty();
        if (!ok_)
            reporter_.Problem("cannot use " + QuotedText(path_) + " as a folder: " + why);
    }
    return ok_ ? &folder_ : nullptr;
}

bool ExtractArchive(const ArchiveTarget& target, ChosenFolder& chosen,
                    const ExtractSettings& settings, Reporter& reporter,
                    ExtractionProgress& progress, ExtractTally& tally) {
    const ArchiveInput& input = target.input;
    Archive archive;
    // A file the user named must be an archive; one merely found in a folder may be something
    // else, and is skipped with a line or, without notes, in silence.
    const NoArchive noArchive = !input.fromFolder ? NoArchive::IsAnError
                                : settings.notes  ? NoArchive::IsSkipped
                                                  : NoArchive::IsSkippedQuietly;
    const OpenOutcome outcome = OpenArchiveOrSayWhy(input.path, archive, reporter, noArchive);
    if (outcome != OpenOutcome::Opened) {
        progress.ArchiveDone(input.size);
        // Only a file from a folder that proved to be no archive counts as done. An archive that
        // failed to open is a failure wherever it came from.
        return outcome == OpenOutcome::NoArchive && input.fromFolder;
    }

    bool ok = true;
    std::vector<uint32_t> entries;
    if (settings.selectMembers) {
        MemberSelection selection = SelectMembers(archive, settings.members);
        for (const std::string& name : selection.notFound)
            reporter.Problem(QuotedText(input.path) + " has no member " + QuotedText(name));
        // A missing name makes the result false, but the members that were found are still
        // extracted.
        ok = selection.notFound.empty();
        entries = std::move(selection.entries);
    } else {
        for (uint32_t i = 0; i < archive.entryCount(); ++i)
            entries.push_back(i);
    }
    progress.ArchiveOpened(uint32_t(entries.size()));

    // This test stands before Get, so an archive with nothing to extract does not cause the chosen
    // folder to be made.
    if (entries.empty()) {
        progress.ArchiveDone(input.size);
        return ok;
    }
    const OutputFolder* folder = chosen.Get();
    if (!folder) {
        progress.ArchiveDone(input.size);
        return false;
    }
    // Declared out here because `folder` may point to it until the manifest is written.
    OutputFolder inside;
    std::string folderPrefix;
    if (!target.folderName.empty()) {
        const std::string why = inside.OpenInside(*folder, target.folderName);
        if (!why.empty()) {
            reporter.Problem("cannot use " + QuotedText(chosen.path() + "/" + target.folderName) +
                             " as a folder: " + why);
            progress.ArchiveDone(input.size);
            return false;
        }
        folder = &inside;
        folderPrefix = target.folderName + "/";
        if (target.folderRenamed && settings.notes)
            reporter.Problem(QuotedText(input.path) + " extracted into " +
                             QuotedText(chosen.path() + "/" + target.folderName) +
                             ": an archive of its name came first");
    }

    FolderNames names;
    uint64_t stored = 0;
    Manifest manifest;
    manifest.kind = archive.kind().name;
    manifest.members.resize(entries.size());
    bool allWritten = true;
    for (size_t k = 0; k < entries.size(); ++k) {
        const uint32_t entryIndex = entries[k];
        uint64_t written = 0;
        // &= evaluates its right side each time, so the members after a failed one are still
        // written; && would skip them.
        allWritten &=
            ExtractMemberToFolder(archive, entryIndex, *folder, folderPrefix, names, chosen.path(),
                                  settings, reporter, written, tally, manifest.members[k]);
        // The stored size counts for failed members too, as the progress line follows the
        // archive's bytes and not the successes.
        const uint32_t compsize = archive.entries()[entryIndex].info.compsize;
        stored += compsize;
        progress.MemberDone(written, compsize);
    }
    ok &= allWritten;
    if (!settings.manifest.empty()) {
        const std::string shown = chosen.path() + "/" + folderPrefix + settings.manifest;
        // A manifest must describe the whole archive: a record's base is a member index of the
        // full archive and would point elsewhere in a shorter list. Asking for one together with a
        // selection therefore makes the result false.
        if (!allWritten || settings.selectMembers) {
            reporter.Problem("manifest " + QuotedText(shown) + " not written: " +
                             (allWritten ? "not every member was extracted"
                                         : "some members could not be extracted"));
            ok = false;
        } else {
            // A member's file of that name keeps it; the manifest takes the next free one.
            const std::string fileName = names.Claim(settings.manifest);
            const std::string text = ManifestText(manifest);
            const std::string why = folder->WriteFile(
                fileName, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
            if (!why.empty()) {
                reporter.Problem("cannot write " + QuotedText(shown) + ": " + why);
                ok = false;
            } else if (settings.listFiles) {
                reporter.FileWritten(ShownText(folderPrefix + fileName));
            }
        }
    }
    // What the members did not account for, such as headers, is reported last. A 1000-byte archive
    // whose members took 900 leaves 100; if the sum exceeds the file size, 0 is passed, as the
    // unsigned difference would wrap.
    progress.ArchiveDone(input.size > stored ? input.size - stored : 0);
    return ok;
}

} // namespace quorlend::tool
