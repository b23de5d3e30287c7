#pragma once
// Writing a new archive from files: each file becomes one member, stored as
// the kind stores such a file, the archive laid out by the library's writer
// of that kind and written whole under a temporary name, then renamed into
// place, so that a failed run leaves no archive and never half of one.
#include "tools/kit/Reporter.h"

#include <string>
#include <vector>

namespace quorlend::tool {

// The kinds an archive can be written as.
enum class WrittenKind { Smssm, Vaf, Bin, Vct };

// The kind an archive's file name says, when it says one: .bin, .vct and
// .vaf do; .dat is SMSSM or VAF, so it says none. False when none.
bool KindFromArchiveName(const std::string& path, WrittenKind& kind);
// "smssm", "vaf", "bin" or "vct", in any letter case.
bool KindFromName(const std::string& name, WrittenKind& kind);

struct CreateSettings {
    WrittenKind kind = WrittenKind::Bin;
    // BIN and VCT: PNG and BMP files as DIFF images (painted where their
    // alpha is not 0, under a name ending in .BMP), not packed as they are.
    bool diffPictures = false;
    bool notes = true; // warnings and the closing summary
};

// Creates `output` from the files in order, named after their last path
// component. Every problem goes to the reporter, naming the member; false
// when the archive was not written.
bool CreateArchiveFile(const std::string& output, const std::vector<std::string>& files,
                       const CreateSettings& settings, Reporter& reporter);

// Writes bytes as the file at path (under a temporary name in its folder,
// then renamed over it); false with why.
bool WriteWholeFile(const std::string& path, const uint8_t* bytes, uint32_t size, std::string& why);

} // namespace quorlend::tool
