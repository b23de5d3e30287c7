#pragma once
// Writing a new archive from files: each file becomes one member, stored as
// the kind stores such a file, the archive laid out by the library's writer
// of that kind and written whole under a temporary name, then renamed into
// place, so that a failed run leaves no archive and never half of one.
#include "formats/ArchiveKindInfo.h"
#include "tools/kit/PictureFiles.h"
#include "tools/kit/Reporter.h"
#include "tools/kit/WholeFile.h"

#include <string>
#include <vector>

namespace quorlend::tool {

// The kind an archive's file name says, when it says one: its ending is in
// the file-name mask of one kind alone (.bin, .vct, .vaf do; .dat is SMSSM
// or VAF, so it says none). Null when none.
const ArchiveKindInfo* KindFromArchiveName(const std::string& path);
// The kind of that name, in any letter case; null when there is none.
const ArchiveKindInfo* KindNamed(const std::string& name);

// One member as the kit holds it while a list is made.
struct MemberFile {
    std::string shown;  // the UTF-8 name, for messages
    std::string stored; // the name as the archive stores it
    std::vector<uint8_t> bytes;
    RgbaPicture picture;
    MemberStorage storage = MemberStorage::Stored;
    uint32_t base = NoBaseMember;
    // Stored, kept from an old archive: its stored bytes are keptSize bytes
    // at keptOffset of the archive the write copies from, not `bytes`.
    bool kept = false;
    uint32_t keptOffset = 0;
    uint32_t keptSize = 0;
};

// Whether members stored so are given as pictures.
bool IsPictureStorage(MemberStorage storage);

// Fills file from `bytes` for the storage it is to have: a picture storage
// decodes them as a PNG or BMP file (refused, with why, when they are none),
// and the name shown becomes the stored one for a kind that stores names.
bool PrepareMemberFile(const ArchiveKindInfo& kind, MemberFile& file, std::string& why);

// Lays out the archive of files[0..) with the kind's writer and writes it
// as `output`, the kept members' bytes copied from `source` (needed when
// some member is kept); every problem goes to the reporter, naming the
// member. With notes, lookalike names are warned of and a summary closes
// the run.
bool WriteMemberFiles(const std::string& output, const ArchiveKindInfo& kind,
                      const std::vector<MemberFile>& files, bool notes, Reporter& reporter,
                      const LayoutSource* source = nullptr);

struct CreateSettings {
    const ArchiveKindInfo* kind = nullptr;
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

// Rebuilds an archive as `output` from the manifest at manifestPath and
// the files it names in its folder; the kind is the manifest's unless
// settings.kind is given. Problems as for CreateArchiveFile.
bool CreateArchiveFromManifest(const std::string& output, const std::string& manifestPath,
                               const CreateSettings& settings, Reporter& reporter);

} // namespace quorlend::tool
