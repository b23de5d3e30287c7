#include "tools/kit/ArchiveCreation.h"

#include "common/AsciiCase.h"
#include "formats/BinWriter.h"
#include "formats/SmssmWriter.h"
#include "formats/VafWriter.h"
#include "formats/VctWriter.h"
#include "platform/linux/ReplaceFile.h"
#include "tools/kit/MemberNames.h"
#include "tools/kit/PictureFiles.h"
#include "tools/kit/SafeFileName.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace quorlend::tool {
namespace {

ArchiveWriterFn WriterOf(WrittenKind kind) {
    switch (kind) {
    case WrittenKind::Smssm:
        return WriteSmssmArchive;
    case WrittenKind::Vaf:
        return WriteVafArchive;
    case WrittenKind::Bin:
        return WriteBinArchive;
    default:
        return WriteVctArchive;
    }
}

bool NamedMembers(WrittenKind kind) {
    return kind == WrittenKind::Bin || kind == WrittenKind::Vct;
}

std::string LastName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = std::strerror(errno);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        why = "read error";
        return false;
    }
    return true;
}

std::string WithBmpEnding(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ".BMP";
}

// One member as the kit holds it while the list is made.
struct MemberFile {
    std::string shown;  // the UTF-8 name, for messages
    std::string stored; // the name as the archive stores it
    std::vector<uint8_t> bytes;
    RgbaPicture picture;
    MemberStorage storage = MemberStorage::Stored;
};

class DescribedMembers {
public:
    bool Add(const std::string& path, uint32_t index, const CreateSettings& settings,
             Reporter& reporter) {
        MemberFile file;
        file.shown = LastName(path);
        std::string why;
        const std::string label = "member " + std::to_string(index + 1) + " (" + file.shown + ")";
        if (!ReadWhole(path, file.bytes, why)) {
            reporter.Problem(label + ": cannot read " + path + ": " + why);
            return false;
        }
        if (file.bytes.size() > 0xFFFFFFFFu) {
            reporter.Problem(label + ": larger than an archive can hold");
            return false;
        }
        const bool picture = LooksLikePicture(file.bytes.data(), file.bytes.size());
        switch (settings.kind) {
        case WrittenKind::Smssm:
            file.storage = MemberStorage::SmssmFull;
            break;
        case WrittenKind::Vaf:
            file.storage = MemberStorage::Stored;
            break;
        default:
            file.storage =
                settings.diffPictures && picture ? MemberStorage::Diff : MemberStorage::Packed;
            break;
        }
        if (file.storage == MemberStorage::Diff)
            file.shown = WithBmpEnding(file.shown);
        if (file.storage == MemberStorage::SmssmFull || file.storage == MemberStorage::Diff) {
            if (!picture) {
                reporter.Problem(label + ": not a PNG or BMP file, and an SMSSM archive holds "
                                         "only pictures");
                return false;
            }
            if (!ReadPictureFile(file.bytes.data(), file.bytes.size(), file.picture, why)) {
                reporter.Problem(label + ": " + why);
                return false;
            }
        }
        if (NamedMembers(settings.kind) && !NameToCp932(file.shown, file.stored)) {
            reporter.Problem(label + ": the name has characters code page 932 cannot spell");
            return false;
        }
        files_.push_back(std::move(file));
        return true;
    }

    // Two members a host could not tell apart: the same name but for ASCII
    // letter case, or the same file name once made safe.
    void WarnOfLookalikes(Reporter& reporter) const {
        for (size_t a = 0; a < files_.size(); ++a)
            for (size_t b = a + 1; b < files_.size(); ++b)
                if (SameIgnoringAsciiCase(files_[a].stored, files_[b].stored) ||
                    SafeFileName(files_[a].shown, 0) == SafeFileName(files_[b].shown, 0)) {
                    reporter.Problem("warning: members " + std::to_string(a + 1) + " (" +
                                     files_[a].shown + ") and " + std::to_string(b + 1) + " (" +
                                     files_[b].shown + ") look the same to a host");
                    break;
                }
    }

    std::vector<ArchiveMember> Describe() const {
        std::vector<ArchiveMember> members(files_.size());
        for (size_t k = 0; k < files_.size(); ++k) {
            const MemberFile& file = files_[k];
            members[k].name = file.stored.c_str();
            members[k].storage = file.storage;
            members[k].bytes = file.bytes.data();
            members[k].size = uint32_t(file.bytes.size());
            members[k].picture =
                PictureSource{file.picture.width, file.picture.height, file.picture.rgba.data()};
        }
        return members;
    }

    const std::string& Shown(uint32_t k) const { return files_[k].shown; }

private:
    std::vector<MemberFile> files_;
};

class FolderFd {
public:
    explicit FolderFd(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~FolderFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderFd(const FolderFd&) = delete;
    FolderFd& operator=(const FolderFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

bool KindFromName(const std::string& name, WrittenKind& kind) {
    static const struct {
        const char* name;
        WrittenKind kind;
    } names[] = {{"smssm", WrittenKind::Smssm},
                 {"vaf", WrittenKind::Vaf},
                 {"bin", WrittenKind::Bin},
                 {"vct", WrittenKind::Vct}};
    for (const auto& row : names)
        if (SameIgnoringAsciiCase(name, row.name)) {
            kind = row.kind;
            return true;
        }
    return false;
}

bool KindFromArchiveName(const std::string& path, WrittenKind& kind) {
    const std::string name = LastName(path);
    const size_t dot = name.find_last_of('.');
    const std::string ending = dot == std::string::npos ? "" : name.substr(dot + 1);
    return !SameIgnoringAsciiCase(ending, "smssm") && KindFromName(ending, kind);
}

bool WriteWholeFile(const std::string& path, const uint8_t* bytes, uint32_t size,
                    std::string& why) {
    const std::string name = LastName(path);
    FolderFd folder(FolderOf(path));
    if (folder.get() < 0 || name.empty() || name == "." || name == "..") {
        why = folder.get() < 0 ? std::strerror(errno) : "not a file name";
        return false;
    }
    if (!platform::ReplaceFileAt(folder.get(), name.c_str(), bytes, size,
                                 platform::Replacement{0666, true})) {
        why = errno ? std::strerror(errno) : "nothing written";
        return false;
    }
    return true;
}

bool CreateArchiveFile(const std::string& output, const std::vector<std::string>& files,
                       const CreateSettings& settings, Reporter& reporter) {
    DescribedMembers described;
    bool allRead = true;
    for (size_t k = 0; k < files.size(); ++k)
        allRead = described.Add(files[k], uint32_t(k), settings, reporter) && allRead;
    if (!allRead)
        return false;
    if (settings.notes && NamedMembers(settings.kind))
        described.WarnOfLookalikes(reporter);
    const std::vector<ArchiveMember> members = described.Describe();
    ByteBuffer archive;
    WriteProblem problem;
    if (WriterOf(settings.kind)(members.data(), uint32_t(members.size()), archive, problem) !=
        ResultOk) {
        const std::string which = problem.member == NoBaseMember
                                      ? ""
                                      : "member " + std::to_string(problem.member + 1) + " (" +
                                            described.Shown(problem.member) + "): ";
        reporter.Problem(output + ": " + which + WriteFaultText(problem.fault));
        return false;
    }
    std::string why;
    if (!WriteWholeFile(output, archive.data(), archive.size(), why)) {
        reporter.Problem("cannot write " + output + ": " + why);
        return false;
    }
    if (settings.notes)
        reporter.Problem("wrote " + output + ": " + std::to_string(members.size()) +
                         (members.size() == 1 ? " member, " : " members, ") +
                         std::to_string(archive.size()) + " bytes");
    return true;
}

} // namespace quorlend::tool
