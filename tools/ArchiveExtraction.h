#pragma once
// Extraction of one archive into a folder: every member (or the ones asked
// for) as a file, each failure said on the console and the rest written.
#include "payload/DecodingContext.h"
#include "tools/ArchiveInputs.h"
#include "tools/Console.h"
#include "tools/ExtractedMember.h"
#include "tools/OutputFolder.h"
#include "tools/Progress.h"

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
    bool listFiles = true;            // each file written, on stdout
    bool notes = true;                // on stderr: files skipped, names changed, folders renamed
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
    ChosenFolder(const std::string& path, Console& console) : path_(path), console_(console) {}
    // Null, said once on the console, when it cannot be made or opened.
    const OutputFolder* Get();
    const std::string& path() const { return path_; }

private:
    const std::string path_;
    Console& console_;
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
                    const ExtractSettings& settings, Console& console, Progress& progress,
                    ExtractTally& tally);

} // namespace quorlend::tool
