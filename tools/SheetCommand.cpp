/*
 * Draws the pictures of one archive onto a single PNG contact sheet. RunSheetCommand reads the
 * arguments, opens the archive and lists its picture members; DrawPicture then decodes and places
 * them one at a time, and WriteSheet puts the result on disk. The list must be complete before
 * drawing starts, since the sheet is begun with the number of cells and a header giving the total.
 * A member that fails is reported and counted, and the run goes on to end with exit status 1.
 */
#include "tools/SheetCommand.h"

#include "common/FileInfo.h"
#include "common/MovableBlock.h"
#include "common/Result.h"
#include "formats/Archive.h"
#include "formats/MemberType.h"
#include "tools/BmpPixels.h"
#include "tools/ContactSheet.h"
#include "tools/MemberNames.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorlend {
namespace {

const char Usage[] = "usage: quorlend sheet ARCHIVE -o SHEET.png\n";

// DIFF sprites are laid on the thumbnails' own neutral ground rather than
// the user's background colour, so their shape shows on the sheet.
// (0xRRGGBB is the module's blue | green << 8 | red << 16.)
constexpr uint32_t SpriteGround = tool::ThumbnailBackground;

int BadUsage(const char* problem) {
    if (problem)
        std::fprintf(stderr, "quorlend: %s\n", problem);
    std::fputs(Usage, stderr);
    return 2;
}

// Control characters from an archive would reach the terminal, or break a
// label; they show as '?'.
std::string Printable(std::string text) {
    // The cast matters where char is signed: the bytes of a non-ASCII UTF-8 character would be
    // negative there, count as below 0x20 and turn into '?'.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return text;
}

std::string MemberLabel(const ArchiveEntry& entry) {
    return Printable(tool::NameToUtf8(entry.info.filename, FileInfoNameLength).text);
}

// A file name as UTF-8 text to draw: the bytes of a path need not be.
std::string DrawableText(const std::string& bytes) {
    // GLib returns a newly allocated string, so it is copied into a std::string and handed back to
    // g_free.
    char* valid = g_utf8_make_valid(bytes.c_str(), gssize(bytes.size()));
    std::string text = valid ? valid : "";
    g_free(valid);
    return Printable(text);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The system's words for a file that cannot be opened or is a folder; the
// archive readers would only say that they cannot read it.
bool CheckReadableFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // errno is kept at once because later calls may change it. A folder opens for reading without
    // an error, so it takes fstat to find one; if fstat itself fails, the file still counts as
    // readable.
    int error = fd < 0 ? errno : 0;
    struct stat info;
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode))
        error = EISDIR;
    if (fd >= 0)
        ::close(fd);
    if (error == 0)
        return true;
    std::fprintf(stderr, "quorlend: cannot open '%s': %s\n", path.c_str(), std::strerror(error));
    return false;
}

struct PictureMember {
    uint32_t entryIndex;
    MemberType type;
};

// Draws one picture; decoded, drawn and released before the next one.
bool DrawPicture(Archive& archive, const PictureMember& member, tool::ContactSheet& sheet) {
    const std::string name = MemberLabel(archive.entries()[member.entryIndex]);
    // Gives the sheet an entry with the same reason that goes to stderr, so a failed picture is
    // listed rather than dropped. It returns false so that each early exit is one return
    // statement.
    auto fail = [&](const std::string& why) {
        std::fprintf(stderr, "quorlend: cannot show '%s': %s\n", name.c_str(), why.c_str());
        sheet.AddMissing(name, why);
        return false;
    };
    MovableBlock block;
    Result result = archive.Extract(member.entryIndex, DecodingContext{SpriteGround}, block);
    if (result != ResultOk)
        return fail(std::string(ResultMeaning(result)) + " (code " + std::to_string(result) + ")");
    // An empty block is not locked, so null bytes have two meanings: with a size above 0 the lock
    // failed, which is reported as lack of memory; with size 0 the BMP reader is given a length of
    // 0 and decides.
    const uint8_t* bytes = block.size() ? block.Lock() : nullptr;
    if (block.size() && !bytes)
        return fail(ResultMeaning(ResultNoMemory));
    tool::Pixels pixels;
    if (!tool::ReadBmpPixels(bytes, bytes ? block.size() : 0, pixels))
        return fail("not a BMP file the reader knows");
    block.Free();
    const std::string detail = std::to_string(pixels.width) + "\xC3\x97" +
                               std::to_string(pixels.height) + " " + MemberTypeName(member.type);
    if (!sheet.AddPicture(pixels, name, detail))
        return fail("too large to draw");
    return true;
}

// Writes the sheet under a temporary name beside the target and renames it
// into place, so that a link of that name is replaced, never followed, and a
// failed run leaves no half-written file.
bool WriteSheet(tool::ContactSheet& sheet, const std::string& target) {
    // The temporary file shares the target's folder because rename cannot cross file systems.
    // "out/s.png" gives "out" and "s.png" gives "."; "/s.png" gives an empty folder, which the
    // slash added below turns into the root.
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    std::string temporary = folder + "/.quorlend-sheet-XXXXXX";
    // mkstemp replaces the X's inside the string itself, so temporary then holds the real name for
    // rename and unlink.
    int fd = ::mkstemp(temporary.data());
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        // The mask can be read only by setting it, so it is set to 0 and put straight back.
        // mkstemp creates a file for its owner alone; with a mask of 022, the fchmod below makes
        // it 0644 like an ordinary new file.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(fd, 0666 & ~mask) != 0 || !sheet.WritePng(fd))
            error = errno ? errno : EIO;
        // Closing can report a write error that comes late, so it is checked before the rename. An
        // earlier error is kept as the cause.
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
            error = errno;
        if (error != 0)
            ::unlink(temporary.c_str());
    }
    if (error == 0)
        return true;
    std::fprintf(stderr, "quorlend: cannot write '%s': %s\n", target.c_str(), std::strerror(error));
    return false;
}

} // namespace

// Returns 0 when all went well, 2 for wrong usage and 1 for any other failure. After status 1 the
// sheet may still have been written, without the members that failed.
int RunSheetCommand(int argc, char** argv) {
    std::string archivePath, sheetPath;
    bool haveArchive = false, haveSheet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-o") {
            if (++i == argc)
                return BadUsage("-o needs a file name");
            if (haveSheet)
                return BadUsage("-o given twice");
            sheetPath = argv[i];
            haveSheet = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return BadUsage(("unknown option '" + arg + "'").c_str());
        } else if (haveArchive) {
            return BadUsage("sheet takes one archive");
        } else {
            // A lone "-" also lands here as an archive path, because the option test above asks
            // for more than one character.
            archivePath = arg;
            haveArchive = true;
        }
    }
    if (!haveArchive)
        return BadUsage(nullptr);
    if (!haveSheet)
        return BadUsage("sheet needs -o SHEET.png");
    if (sheetPath.empty())
        return BadUsage("-o needs a file name");

    if (!CheckReadableFile(archivePath))
        return 1;
    Archive archive;
    Result result = archive.Open(archivePath.c_str());
    if (result == ResultUnknownFormat) {
        std::fprintf(stderr, "quorlend: '%s' is not an SMSSM, VAF, BIN or VCT archive\n",
                     archivePath.c_str());
        return 1;
    }
    if (result != ResultOk) {
        std::fprintf(stderr, "quorlend: cannot read '%s': %s (code %d)\n", archivePath.c_str(),
                     ResultMeaning(result), int(result));
        return 1;
    }

    int failures = 0;
    std::vector<PictureMember> pictures;
    for (uint32_t i = 0; i < archive.entryCount(); ++i) {
        MemberType type = MemberType::Data;
        // A member that cannot be classified is counted and passed over; the rest can still make a
        // sheet.
        result = archive.Classify(i, type);
        if (result != ResultOk) {
            std::fprintf(stderr, "quorlend: cannot read '%s': %s (code %d)\n",
                         MemberLabel(archive.entries()[i]).c_str(), ResultMeaning(result),
                         int(result));
            ++failures;
        } else if (IsConvertedPicture(type) || type == MemberType::Bmp) {
            pictures.push_back({i, type});
        }
    }
    if (pictures.empty()) {
        std::fprintf(stderr, "quorlend: '%s' holds no pictures\n", archivePath.c_str());
        return 1;
    }

    const uint32_t total = uint32_t(pictures.size());
    const uint32_t shown = total < tool::MaxSheetCells ? total : tool::MaxSheetCells;
    std::string header = DrawableText(BaseName(archivePath)) + "  \xC2\xB7  " +
                         archive.kind().name + " archive  \xC2\xB7  " + std::to_string(total) +
                         (total == 1 ? " picture" : " pictures");
    if (shown < total) {
        header += " (the first " + std::to_string(shown) + " shown)";
        std::fprintf(stderr, "quorlend: the sheet shows the first %u of %u pictures\n",
                     unsigned(shown), unsigned(total));
    }
    tool::SheetLibraries libraries; // outlives the sheet
    // Locals are destroyed in reverse order, so the sheet has to be declared after the libraries
    // to be gone before them.
    tool::ContactSheet sheet;
    if (!sheet.Begin(shown, header)) {
        std::fprintf(stderr, "quorlend: cannot draw the sheet: %s\n",
                     ResultMeaning(ResultNoMemory));
        return 1;
    }
    // Failures are added up, not acted on: with one bad picture out of five, the other four are
    // still drawn.
    for (uint32_t k = 0; k < shown; ++k)
        failures += DrawPicture(archive, pictures[k], sheet) ? 0 : 1;
    if (sheet.unknownGlyphs() != 0)
        std::fprintf(stderr,
                     "quorlend: %u characters of the labels are in no installed font (for "
                     "Japanese names install fonts-ipafont-gothic)\n",
                     unsigned(sheet.unknownGlyphs()));
    if (!WriteSheet(sheet, sheetPath))
        return 1;
    return failures ? 1 : 0;
}

} // namespace quorlend
