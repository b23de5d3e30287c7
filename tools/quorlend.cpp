// quorlend: lists and extracts SMSSM, VAF, BIN and VCT archives by driving
// the plug-in through its six exports, as an image viewer would.
#include "common/FileInfo.h"
#include "common/Result.h"
#include "plugin/Exports.h"
#include "plugin/ModuleEntry.h"
#include "tools/ConfigCommand.h"
#include "tools/SafeName.h"
#include "tools/SheetCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace quorlend;

namespace {

const char* const usage =
    "usage: quorlend list ARCHIVE\n"
    "       quorlend extract ARCHIVE [-o DIR] [NAME...]\n"
    "       quorlend sheet ARCHIVE -o SHEET.png\n"
    "       quorlend config [--blue B --green G --red R]\n"
    "       quorlend --help\n"
    "\n"
    "list     prints one line per member: name, position, stored size, size\n"
    "         (tab-separated; the size is what extraction delivers, or its cap)\n"
    "extract  writes the named members (all members when no NAME is given) into\n"
    "         DIR (default: the current folder; created if missing), each as a file named after "
    "the\n"
    "         member. Names that could leave DIR (path separators, '..', drive\n"
    "         letters) are written under a safe name, and the tool says which.\n"
    "         Pictures come out as BMP files, packed members decompressed.\n"
    "config   prints the background colour that DIFF images are laid on, or sets it\n"
    "         (all three components, each 0-255). It is kept in\n"
    "         $XDG_CONFIG_HOME/quorlend/settings.conf (~/.config when XDG_CONFIG_HOME\n"
    "         is not set), which the plug-in rewrites at every unload.\n";

// Returns the exit code for failure, so that a command can report and return in one statement.
int Fail(const char* action, const std::string& subject, Result result) {
    std::fprintf(stderr, "quorlend: cannot %s '%s': %s (code %d)\n", action, subject.c_str(),
                 ResultMeaning(result), int(result));
    return 1;
}

std::string MemberName(const FileInfo& info) {
    // A name may fill the whole field with no terminating zero, so the search for its end stops at
    // the field's size.
    return std::string(info.filename, strnlen(info.filename, sizeof info.filename));
}

// A member name as printed: a tab or line break from the archive would split
// the listing's one line per member (and an escape would reach the terminal),
// so control characters show as '?'.
std::string PrintableName(const std::string& name) {
    std::string shown = name;
    // Compared as unsigned, since bytes from 0x80 up could be negative as plain char and would all
    // turn into '?'. A name "a", tab, "b" is shown as "a?b", while UTF-8 names pass unchanged.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return shown;
}

// The module answers "unknown format" for a file it cannot open too; tell
// the user which of the two it is before asking it for anything.
bool CheckArchive(const std::string& archive) {
    // Opened only to learn whether it can be read and, if not, why: errno gives the reason. The
    // module is handed the path, not this descriptor.
    int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "quorlend: cannot open '%s': %s\n", archive.c_str(),
                     std::strerror(errno));
        return false;
    }
    ::close(fd);
    if (!IsSupported(archive.c_str(), 0)) {
        std::fprintf(stderr, "quorlend: '%s' is not an SMSSM, VAF, BIN or VCT archive\n",
                     archive.c_str());
        return false;
    }
    return true;
}

// The listing block as the host receives it: records up to the one whose
// first byte is zero.
Result ListMembers(const std::string& archive, std::vector<FileInfo>& members) {
    // The block is this function's to free once GetArchiveInfo succeeds, so both ways out after
    // that release it.
    platform::MemoryHandle list = nullptr;
    Result result = GetArchiveInfo(archive.c_str(), 0, 0, &list);
    if (result != ResultOk)
        return result;
    const auto* bytes = static_cast<const uint8_t*>(platform::LockMovable(list));
    if (!bytes) {
        platform::FreeMovable(list);
        return ResultNoMemory;
    }
    // Bounds the scan when no record starts with a zero byte; the division leaves out a partial
    // record at the end. An empty first record gives an empty list and still ResultOk.
    uint32_t capacity = platform::MovableSize(list) / sizeof(FileInfo);
    for (uint32_t i = 0; i < capacity && bytes[i * sizeof(FileInfo)] != 0; ++i) {
        FileInfo info;
        // Copied out whole, so the entries stay valid after the block is freed.
        std::memcpy(&info, bytes + i * sizeof(FileInfo), sizeof info);
        members.push_back(info);
    }
    platform::UnlockMovable(list);
    platform::FreeMovable(list);
    return ResultOk;
}

int RunList(const std::string& archive) {
    if (!CheckArchive(archive))
        return 1;
    // The list is complete before its first line is printed, so a failure leaves nothing on
    // standard output.
    std::vector<FileInfo> members;
    Result result = ListMembers(archive, members);
    if (result != ResultOk)
        return Fail("list", archive, result);
    for (const FileInfo& info : members)
        std::printf("%s\t%u\t%u\t%u\n", PrintableName(MemberName(info)).c_str(),
                    unsigned(info.position), unsigned(info.compsize), unsigned(info.filesize));
    return 0;
}

// Writes a new file in dir, never following a link planted there, and picks
// another name rather than overwrite a member written earlier in this run.
bool WriteMemberFile(const std::string& dir, std::string name, std::set<std::string>& written,
                     const uint8_t* data, uint32_t size, std::string& finalName) {
    // The serial is added to the first name, not to the last try: three members "a.bmp" become
    // "a.bmp", "a.bmp-2" and "a.bmp-3". Only names in written count, so a file left by an earlier
    // run is replaced.
    std::string base = name;
    for (int serial = 2; written.count(name); ++serial)
        name = base + "-" + std::to_string(serial);
    std::string path = dir + "/" + name;
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; links in
    // dir itself are still followed.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "quorlend: cannot write '%s': %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    uint32_t done = 0;
    // write may take only part of the data, so the loop goes on from what was taken. With size 0
    // it is skipped and the file stays empty.
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            std::fprintf(stderr, "quorlend: cannot write '%s': %s\n", path.c_str(),
                         std::strerror(errno));
            ::close(fd);
            return false;
        }
        done += uint32_t(n);
    }
    // Some file systems report a failed write only at close, so the name counts as written only
    // after close succeeds.
    if (::close(fd) != 0) {
        std::fprintf(stderr, "quorlend: cannot write '%s': %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    written.insert(name);
    finalName = name;
    return true;
}

// Fetches one member into memory and writes it under a file name made safe. The member is asked
// for by position, so two members with one name each deliver their own data. False means it was
// reported and not written; the caller goes on with the others.
bool ExtractMember(const std::string& archive, const FileInfo& info, const std::string& dir,
                   std::set<std::string>& written) {
    std::string memberName = MemberName(info);
    platform::MemoryHandle block = nullptr;
    Result result = GetFile(archive.c_str(), info.position, &block, FlagMemberToMemory, nullptr, 0);
    if (result != ResultOk) {
        Fail("extract", PrintableName(memberName), result);
        return false;
    }
    uint32_t size = platform::MovableSize(block);
    const auto* data = static_cast<const uint8_t*>(platform::LockMovable(block));
    bool ok = false;
    std::string safe = tool::SafeFileName(memberName, info.position), finalName;
    // A null pointer is an error only when there are bytes to deliver: an empty member is still
    // written, as an empty file.
    if (!data && size != 0)
        Fail("extract", PrintableName(memberName), ResultNoMemory);
    else
        ok = WriteMemberFile(dir, safe, written, data, size, finalName);
    // Unlock only what was locked; the block itself is freed either way.
    if (data)
        platform::UnlockMovable(block);
    platform::FreeMovable(block);
    // Covers both a name made safe and one given a serial. This goes to standard error, so
    // standard output holds just the names of the files written.
    if (ok && finalName != memberName)
        std::fprintf(stderr, "quorlend: member '%s' written as '%s'\n",
                     PrintableName(memberName).c_str(), finalName.c_str());
    if (ok)
        std::printf("%s\n", finalName.c_str());
    return ok;
}

int RunExtract(const std::string& archive, const std::string& dir,
               const std::vector<std::string>& names) {
    if (!CheckArchive(archive))
        return 1;
    std::error_code error;
    // The result is not judged here: the stat below decides whether dir is usable, and error only
    // adds the reason to the message.
    std::filesystem::create_directories(dir, error);
    struct stat folder;
    if (::stat(dir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        std::fprintf(stderr, "quorlend: cannot use '%s' as a folder%s%s\n", dir.c_str(),
                     error ? ": " : "", error ? error.message().c_str() : "");
        return 1;
    }
    std::vector<FileInfo> members;
    if (names.empty()) {
        Result result = ListMembers(archive, members);
        if (result != ResultOk)
            return Fail("list", archive, result);
    } else {
        // All names are looked up before any member is written, so one that is not found ends the
        // run with nothing extracted.
        for (const std::string& name : names) {
            FileInfo info;
            Result result = GetFileInfo(archive.c_str(), 0, name.c_str(), 0, &info);
            // The exact spelling goes first, and case is ignored only after this one answer; any
            // other failure is kept and reported as it is.
            if (result == ResultUnknownFormat)
                result = GetFileInfo(archive.c_str(), 0, name.c_str(), FlagIgnoreCase, &info);
            if (result != ResultOk)
                return Fail("find", name, result);
            members.push_back(info);
        }
    }
    std::set<std::string> written;
    int failures = 0;
    // A member that fails does not stop the rest, but one failure is enough to make the exit code
    // 1.
    for (const FileInfo& info : members)
        failures += ExtractMember(archive, info, dir, written) ? 0 : 1;
    return failures ? 1 : 0;
}

} // namespace

// Picks the command from the first argument. For list and extract the exit code is 0 when done, 1
// when the work failed and 2 when the command line was wrong. Usage goes to standard output when
// asked for and to standard error otherwise.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(usage, stdout);
        return 0;
    }
    if (args[0] == "config") // attaches the module itself
        return RunConfigCommand(argc - 1, argv + 1);
    if (args[0] == "sheet") // opens the archive itself, outside the module
        return RunSheetCommand(argc - 1, argv + 1);
    // Declared after config and sheet have been handled, as they do without it, and kept in scope
    // until RunList or RunExtract has returned, since both call the module's exports.
    ModuleSession module;
    if (args[0] == "list" && args.size() == 2)
        return RunList(args[1]);
    if (args[0] == "extract" && args.size() >= 2) {
        std::string dir = ".";
        std::vector<std::string> names;
        // -o may stand before, between or after the names, and the last one given wins.
        for (size_t i = 2; i < args.size(); ++i) {
            if (args[i] == "-o") {
                // Steps onto the folder so that it is not taken for a name. For "extract a.vaf
                // -o", i goes from 2 to 3, which equals the argument count, so the folder is
                // missing.
                if (++i == args.size()) {
                    std::fputs("quorlend: -o needs a folder\n", stderr);
                    return 2;
                }
                dir = args[i];
            } else {
                names.push_back(args[i]);
            }
        }
        return RunExtract(args[1], dir, names);
    }
    // Reached by an unknown command, by list without exactly one archive and by extract without
    // any.
    std::fputs(usage, stderr);
    return 2;
}
