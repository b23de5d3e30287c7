/*
 * Turns one archive into a PNG contact sheet. The arguments are checked before the archive is
 * opened; its members are then listed, the pictures among them picked out, and the sheet begun
 * with their number and a header. Pictures are decoded and added one at a time, and the sheet is
 * encoded and written last. A picture that cannot be shown is reported, entered as missing and
 * makes the exit status 1, whereas failing to open the archive, begin the sheet or write it ends
 * the run.
 */
#include "tools/cli/SheetCommand.h"

#include "common/MovableBlock.h"
#include "common/Result.h"
#include "formats/Archive.h"
#include "formats/MemberType.h"
#include "tools/cli/CommandLine.h"
#include "tools/cli/Console.h"
#include "tools/cli/UsageError.h"
#include "tools/kit/ArchiveOpening.h"
#include "tools/kit/BmpPixels.h"
#include "tools/kit/ContactSheet.h"
#include "tools/kit/FileNaming.h"
#include "tools/kit/MemberListing.h"
#include "tools/kit/OutputFolder.h"
#include "tools/kit/ShownText.h"
#include "tools/kit/ToolSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#if !defined(_WIN32)
#include <glib.h>
#endif
#include <string>
#include <vector>

namespace quorlend {
namespace {

constexpr char Help[] = "usage: quorlend sheet ARCHIVE -o SHEET.png\n"
                        "  Draws every picture of the archive as a labelled thumbnail on one\n"
                        "  PNG file (at most 400 of them).\n";

// The values are positions in SheetOptions. The command takes any option other than SheetFile for
// a request for help, so a new one needs a branch of its own there.
enum SheetOption { SheetFile, SheetHelp, SheetShortHelp };

// In the order of SheetOption.
constexpr tool::OptionSpec SheetOptions[] = {
    {"-o", tool::OptionValue::Next},
    {"--help", tool::OptionValue::None},
    {"-h", tool::OptionValue::None},
};

// DIFF sprites are laid on the thumbnails' own neutral ground rather than
// the user's background colour, so their shape shows on the sheet.
// (0xRRGGBB is the module's blue | green << 8 | red << 16.)
constexpr uint32_t SpriteGround = tool::ThumbnailBackground;

// A file name as UTF-8 text to draw: the bytes of a Linux path need not be;
// a Windows one is the system's UTF-16, which the canvas draws as it is.
std::string DrawableText(const std::string& bytes) {
#if defined(_WIN32)
    return tool::ShownText(bytes);
#else
    // GLib returns a new string here, which has to be released with g_free once it is copied.
    char* valid = g_utf8_make_valid(bytes.c_str(), gssize(bytes.size()));
    std::string text = valid ? valid : "";
    g_free(valid);
    return tool::ShownText(text);
#endif
}

bool IsPicture(const tool::ListedMember& member) {
    // The type counts only when the member was classified, so a member of unknown type is left off
    // the sheet.
    return member.classified && (IsConvertedPicture(member.type) || member.type == MemberType::Bmp);
}

// Draws one picture; decoded, drawn and released before the next one.
bool DrawPicture(Archive& archive, const tool::ListedMember& member, tool::ContactSheet& sheet) {
    const std::string name = tool::ShownText(member.name);
    // Every failure below goes through here: it is told on stderr, the sheet gets an entry with
    // the name and reason in the picture's place, and the false returned lets the caller count it
    // and go on.
    auto fail = [&](const std::string& why) {
        tool::PrintText(stderr, "quorlend: cannot show '%s' from %s: %s\n", name.c_str(),
                        tool::QuotedText(archive.path()).c_str(), why.c_str());
        sheet.AddMissing(name, why);
        return false;
    };
    MovableBlock block;
    MemberProblem problem = MemberProblem::None;
    // Sprites come out already laid on SpriteGround; the problem is kept beside the result so that
    // the message can be more exact.
    Result result =
        archive.Extract(member.entryIndex, DecodingContext{SpriteGround}, block, &problem);
    if (result != ResultOk)
        return fail(tool::MemberFailureText(result, problem));
    // An empty block is not locked and reaches the reader as null with size 0. Null from a block
    // that has bytes means the lock failed, which is reported as lack of memory.
    const uint8_t* bytes = block.size() ? block.Lock() : nullptr;
    if (block.size() && !bytes)
        return fail(MemberProblemText(MemberProblem::NoMemory));
    tool::Pixels pixels;
    std::string why;
    switch (tool::ReadBmpPixels(bytes, bytes ? block.size() : 0, pixels, why)) {
    case tool::BmpRead::Ok:
        break;
    case tool::BmpRead::Refused:
        return fail(why);
    case tool::BmpRead::NoMemory:
        return fail(ResultMeaning(ResultNoMemory));
    }
    // The pixels now hold the picture, so the extracted file is let go before drawing rather than
    // kept in memory beside them. The bytes pointer must not be used from here on.
    block.Free();
    // Gives a label such as "640×480" followed by the type's name; the escape is the
    // multiplication sign in UTF-8.
    const std::string detail = std::to_string(pixels.width) + "\xC3\x97" +
                               std::to_string(pixels.height) + " " + MemberTypeName(member.type);
    if (!sheet.AddPicture(pixels, name, detail))
        return fail("too large to draw");
    return true;
}

// The sheet is written as every file of the tool is: under a temporary name
// in its folder, then renamed into place, so that a link of that name is
// replaced and a failed run leaves nothing half-written.
bool WriteSheet(tool::ContactSheet& sheet, const std::string& target, tool::Console& console) {
    // Splits the target at its last separator: "out/a.png" gives folder "out" and name "a.png",
    // "/a.png" gives "/" and "a.png", and a bare "a.png" goes to ".".
    size_t slash = std::string::npos;
    for (size_t k = 0; k < target.size(); ++k)
        if (tool::IsPathSeparator(target[k]))
            slash = k;
    const std::string folderPath = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::vector<uint8_t> png;
    tool::OutputFolder folder;
    // An empty reason means that nothing has failed yet, and each step runs only while it stays
    // empty, so the first failure is the one reported. A target ending in a separator has no file
    // name and gets the system's text for a directory.
    std::string why = name.empty() ? std::strerror(EISDIR) : "";
    // Encoding comes before the folder is opened, so a failed drawing does not touch the disk.
    if (why.empty() && !sheet.EncodePng(png))
        why = "the drawing failed";
    if (why.empty())
        why = folder.OpenExisting(folderPath);
    if (why.empty())
        why = folder.WriteFile(name, png.data(), uint32_t(png.size()));
    if (why.empty())
        return true;
    console.Error("cannot write '" + tool::ShownText(target) + "': " + why);
    return false;
}

} // namespace

int RunSheetCommand(int argc, char** argv) {
    std::string archivePath, sheetPath;
    bool haveArchive = false, haveSheet = false;
    tool::CommandLine line(argc, argv, SheetOptions, tool::DoubleDash::IsUnknown);
    for (tool::CommandWord word; line.Next(word);) {
        switch (word.kind) {
        case tool::CommandWord::Kind::MissingValue:
            return tool::UsageError("-o needs a file name");
        case tool::CommandWord::Kind::Unknown:
            return tool::UsageError("sheet: unknown option '" + tool::ShownText(word.text) + "'");
        case tool::CommandWord::Kind::Operand:
            if (haveArchive)
                return tool::UsageError("sheet takes one archive");
            archivePath = word.text;
            haveArchive = true;
            break;
        case tool::CommandWord::Kind::Option:
            // Help ends the command at once, without a look at the words after it.
            if (word.option != SheetFile)
                return tool::WriteText(stdout, Help), 0;
            if (haveSheet)
                return tool::UsageError("-o given twice");
            sheetPath = word.value;
            haveSheet = true;
            break;
        }
    }
    if (!haveArchive)
        return tool::UsageError("sheet needs an archive");
    if (!haveSheet)
        return tool::UsageError("sheet needs -o SHEET.png");
    // An empty value still counts as a given -o, hence the separate check.
    if (sheetPath.empty())
        return tool::UsageError("-o needs a file name");

    tool::Console console;
    Archive archive;
    if (tool::OpenArchiveOrSayWhy(archivePath, archive, console, tool::NoArchive::IsAnError) !=
        tool::OpenOutcome::Opened)
        return 1;

    std::vector<tool::ListedMember> members, pictures;
    // A listing problem counts as one failure, but the members that were listed are still drawn.
    int failures = tool::ListMembers(archive, true, console, members) ? 0 : 1;
    // The pictures keep the archive's order. They are moved out, so members is not to be read
    // after this loop.
    for (tool::ListedMember& member : members)
        if (IsPicture(member))
            pictures.push_back(std::move(member));
    if (pictures.empty()) {
        tool::PrintText(stderr, "quorlend: '%s' holds no pictures\n", archivePath.c_str());
        return 1;
    }

    const uint32_t total = uint32_t(pictures.size());
    // The header names the full count while the sheet holds at most MaxSheetCells: at a limit of
    // 400, 450 pictures give "450 pictures (the first 400 shown)".
    const uint32_t shown = total < tool::MaxSheetCells ? total : tool::MaxSheetCells;
    std::string header = DrawableText(tool::LastNameInPath(archivePath)) + "  \xC2\xB7  " +
                         archive.kind().name + " archive  \xC2\xB7  " + std::to_string(total) +
                         (total == 1 ? " picture" : " pictures");
    if (shown < total) {
        header += " (the first " + std::to_string(shown) + " shown)";
        tool::PrintText(stderr, "quorlend: the sheet shows the first %u of %u pictures\n",
                        unsigned(shown), unsigned(total));
    }
    tool::ContactSheet sheet;
    // Begin needs the final number of cells, so the pictures are counted and capped before it.
    if (!sheet.Begin(shown, header)) {
        tool::PrintText(stderr, "quorlend: cannot draw the sheet: %s\n",
                        ResultMeaning(ResultNoMemory));
        return 1;
    }
    for (uint32_t k = 0; k < shown; ++k)
        failures += DrawPicture(archive, pictures[k], sheet) ? 0 : 1;
    // Read after the last label is added, so that the count covers them all. Missing characters
    // are only a notice and leave the exit status alone.
    if (sheet.unknownGlyphs() != 0)
        tool::PrintText(stderr,
                        "quorlend: %u characters of the labels are in no installed font (%s)\n",
                        unsigned(sheet.unknownGlyphs()), tool::SheetFontAdvice);
    // The sheet is written even when some pictures failed; their count only decides the status
    // afterwards.
    if (!WriteSheet(sheet, sheetPath, console))
        return 1;
    return failures ? 1 : 0;
}

} // namespace quorlend
