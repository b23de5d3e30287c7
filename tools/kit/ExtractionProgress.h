#pragma once
// What an extraction tells as it goes, for a front end that shows progress
// (the command line's progress line). Called from every extracting thread.
#include <cstdint>

namespace quorlend::tool {

class ExtractionProgress {
public:
    virtual void ArchiveOpened(uint32_t members) = 0;
    // A member handled (written or failed): its file's bytes, its stored bytes.
    virtual void MemberDone(uint64_t written, uint64_t stored) = 0;
    // An archive finished (or skipped); rest: its bytes not counted as stored
    // by a member, so that all of the input is counted once every archive is.
    virtual void ArchiveDone(uint64_t rest) = 0;

protected:
    ~ExtractionProgress() = default;
};

} // namespace quorlend::tool
