#pragma once
// Extraction of one archive into a folder: every member (or the ones asked
// for) as a file, each failure told the reporter and the rest written.
#include "payload/DecodingContext.h"
#include "tools/kit/ArchiveInputs.h"
#include "tools/kit/ExtractedMember.h"
#include "tools/kit/ExtractionProgress.h"
#include "tools/kit/OutputFolder.h"
#include "tools/kit/Reporter.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace quorlend::tool {

struct ExtractSettings {
    DecodingContext context;
    PictureChoice pictures;
    bool selectMembers = false;
    std::vector<std::string> members; // the names asked for, when selectMembers
    bool listFiles = true;            // each file written, told the reporter
    bool notes = true;                // told too: files skipped, names changed, folders renamed
    // The file name of a manifest (tools/kit/ArchiveManifest.h) to write
    // beside each archive's files; none when empty.
    std::string manifest;
};

// What the extracting threads did, for the run's summary.
struct ExtractTally {
    std::atomic<uint64_t> pngPictures{0}; // pictures written as PNG files
};

// The folder the user chose, made (with its parents) only when the first
// member is about to be written there, so that a run that writes nothing
// leaves nothing behind. Shared by the extracting threads.
class ChosenFolder {
public:
    ChosenFolder(const std::string& path, Reporter& reporter) : path_(path), reporter_(reporter) {}
    // Null, told the reporter once, when it cannot be made or opened.
    const OutputFolder* Get();
    const std::string& path() const { return path_; }

private:
    const std::string path_;
    Reporter& reporter_;
    std::mutex mutex_;
    bool tried_ = false;
    bool ok_ = false;
    OutputFolder folder_;
};

struct ArchiveTarget {
    ArchiveInput input;
    std::string folderName;     // its folder inside the chosen one; "" for that one itself
    bool folderRenamed = false; // another archive of its file name has that folder
};

// True when everything asked for was written (a file found in a folder that
// is no archive counts as done: it is skipped).
bool ExtractArchive(const ArchiveTarget& target, ChosenFolder& chosen,
                    const ExtractSettings& settings, Reporter& reporter,
                    ExtractionProgress& progress, ExtractTally& tally);

} // namespace quorlend::tool
