/*
 * Reads a file into memory and writes an archive layout out as a file, through Win32 calls.
 * WriteLaidOutFile passes a LayoutFiller to platform::WriteFileIntoFolderWith; Fill opens and
 * checks the source where one is needed, and CopyPieces then writes the pieces in order, from
 * memory or through a buffer. A failure is explained by problem_ or, when that is empty, by the
 * thread's last error, so the code clears or keeps that error on purpose.
 */
#include "tools/kit/WholeFile.h"

#include "platform/Platform.h"
#include "platform/win32/FolderFile.h"
#include "platform/win32/WidePaths.h"
#include "tools/kit/FileNaming.h"
#include "tools/kit/LaidOutCopyText.h"
#include "tools/kit/ToolSystem.h"

#include <memory>
#include <new>
#include <windows.h>

namespace quorlend::tool {
namespace {

// Owns a file handle and closes it on every way out; not copyable, since two owners would close
// the same handle twice.
class OpenFile {
public:
    explicit OpenFile(HANDLE handle) : handle_(handle) {}
    ~OpenFile() {
        if (ok())
            CloseHandle(handle_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not with null, so a test against null
    // would take a failed open for a file.
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

} // namespace

// A failure before the resize leaves bytes as it was; a failed read leaves it at full size with
// zeros after what arrived, so its contents count only on true.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    platform::WidePath wide(path.c_str());
    if (!wide.get()) {
        why = "cannot read " + path + ": the name is no Unicode text";
        return false;
    }
    // Shared for writing too, as a file another program holds open reads
    // on Linux.
    OpenFile file(CreateFileW(wide.get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size;
    if (!file.ok() || !GetFileSizeEx(file.get(), &size)) {
        why = "cannot read " + path + ": " + LastErrorText();
        return false;
    }
    // This limit also keeps the DWORD cast in the loop exact, as no more than 0xFFFFFFFF bytes can
    // be left to read.
    if (uint64_t(size.QuadPart) > 0xFFFFFFFFu) {
        why = "larger than an archive can hold";
        return false;
    }
    // The size is fixed here, so what is appended to the file later is not read.
    bytes.resize(size_t(size.QuadPart));
    // Up to the end the file has now: it may have shrunk since its size was taken.
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        if (!ReadFile(file.get(), bytes.data() + done, DWORD(bytes.size() - done), &got, nullptr)) {
            why = "cannot read " + path + ": " + LastErrorText();
            return false;
        }
        if (got == 0)
            break;
        done += got;
    }
    // If 100 bytes were expected and the file shrank to 60, a read of 0 ends the loop and the 40
    // zeros at the end are cut off.
    bytes.resize(done);
    return true;
}

namespace {

// Writes count bytes in pieces a DWORD can count.
bool WriteAllTo(HANDLE file, const uint8_t* bytes, uint32_t count) {
    while (count > 0) {
        DWORD wrote = 0;
        if (!WriteFile(file, bytes, count, &wrote, nullptr))
            return false;
        // A write that succeeds with nothing written would repeat forever; it is made an error,
        // with a code set so that the caller has a reason to show.
        if (wrote == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes += wrote;
        count -= wrote;
    }
    return true;
}

// The layout's pieces into the temporary file, the source's ranges read a
// bounded piece at a time; the source is closed again before the new file
// takes its name (which may be the source's own). problem_ says why when
// the reason is no system error.
class LayoutFiller final : public platform::FolderFileFiller {
public:
    static constexpr uint32_t Piece = uint32_t(1) << 20;

    LayoutFiller(const ArchiveLayout& layout, const LayoutSource* source)
        : layout_(layout), source_(source) {}

    bool Fill(HANDLE out) override {
        // No source is opened and no buffer made for a whole layout, so each of its pieces must
        // bring its own bytes.
        if (layout_.Whole())
            return CopyPieces(out, INVALID_HANDLE_VALUE, 0, nullptr);
        if (source_ == nullptr) {
            problem_ = NoSourceText();
            return Stop();
        }
        platform::WidePath wide(source_->path.c_str());
        if (!wide.get()) {
            problem_ = "cannot read " + source_->path + ": the name is no Unicode text";
            return Stop();
        }
        // Shared as ReadWholeFile shares it; a change meanwhile shows in its identity.
        OpenFile in(CreateFileW(wide.get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        LARGE_INTEGER size;
        if (!in.ok() || !GetFileSizeEx(in.get(), &size)) {
            problem_ = "cannot read " + source_->path + ": " + LastErrorText();
            return Stop();
        }
        // Asked after the source is open and measured, and before the buffer is made or anything
        // written.
        if (!SourceUnchanged())
            return Stop();
        // Allocated without exceptions, so that a lack of memory ends as a text like the other
        // failures; at 1 MiB it is as large as a thread's usual whole stack.
        std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[Piece]);
        if (!buffer) {
            problem_ = "out of memory";
            return Stop();
        }
        return CopyPieces(out, in.get(), uint64_t(size.QuadPart), buffer.get());
    }

    bool Confirm() override { return layout_.Whole() || SourceUnchanged(); }

    const std::string& problem() const { return problem_; }

private:
    // Pieces land in out one after another, without seeking there, so their order in the layout is
    // their order in the file. The in, sourceSize and buffer arguments matter only to pieces
    // without bytes of their own.
    bool CopyPieces(HANDLE out, HANDLE in, uint64_t sourceSize, uint8_t* buffer) {
        for (uint32_t k = 0; k < layout_.PieceCount(); ++k) {
            const LayoutPiece piece = layout_.Piece(k);
            if (piece.bytes != nullptr) {
                // Returns without Stop, as the last error is the only reason a failed write gives.
                if (!WriteAllTo(out, piece.bytes, piece.size))
                    return false;
                continue;
            }
            // The sum is made in 64 bits, so an offset near 4 GiB cannot wrap round to a small end
            // and pass the test.
            if (uint64_t(piece.sourceOffset) + piece.size > sourceSize) {
                problem_ = PastTheEndText(piece, source_->path, sourceSize);
                return Stop();
            }
            LARGE_INTEGER at;
            at.QuadPart = LONGLONG(piece.sourceOffset);
            // Set from the file's start for each piece, so the ranges may lie in the source in any
            // order, or overlap.
            if (!SetFilePointerEx(in, at, nullptr, FILE_BEGIN))
                return CopyFailed(piece);
            // A piece of 2.5 MiB takes reads of up to 1 MiB, 1 MiB and 0.5 MiB; the last is
            // bounded by left, so nothing past the range is copied. Short reads only add rounds.
            for (uint32_t left = piece.size; left > 0;) {
                DWORD got = 0;
                if (!ReadFile(in, buffer, left < Piece ? left : Piece, &got, nullptr))
                    return CopyFailed(piece);
                // The range lay inside the size taken at the open, so an end reached here means
                // the source has shrunk since.
                if (got == 0) {
                    problem_ = EndedBeforeText(piece, source_->path);
                    return Stop();
                }
                if (!WriteAllTo(out, buffer, got))
                    return false;
                left -= got;
            }
        }
        return true;
    }
    bool CopyFailed(const LayoutPiece& piece) {
        // The error text must be taken before Stop, which clears the last error.
        problem_ = CopyFailedText(piece, source_->path, LastErrorText());
        return Stop();
    }
    // Needs a source, which Fill makes sure of before it asks. A source without an unchanged check
    // is treated as changed.
    bool SourceUnchanged() {
        if (source_->unchanged && source_->unchanged())
            return true;
        problem_ = ChangedWhileCopiedText(source_->path);
        return Stop();
    }
    // Clears the last error for a refusal that problem_ explains; returning false lets callers end
    // with it in one statement.
    bool Stop() {
        SetLastError(ERROR_SUCCESS);
        return false;
    }

    const ArchiveLayout& layout_;
    const LayoutSource* source_;
    std::string problem_;
};

} // namespace

bool WriteLaidOutFile(const std::string& path, const ArchiveLayout& layout,
                      const LayoutSource* source, std::string& why) {
    const PathParts parts = SplitPath(path);
    if (parts.name.empty() || parts.name == "." || parts.name == "..") {
        why = "not a file name";
        return false;
    }
    LayoutFiller filler(layout, source);
    // Cleared so that an error left by an earlier call is not reported as this one's; it also lets
    // the last case below be told apart.
    SetLastError(ERROR_SUCCESS);
    if (!platform::WriteFileIntoFolderWith(parts.folder.c_str(), parts.name.c_str(), filler,
                                           true)) {
        // The filler's own text comes first, then the system's error; with neither, the path is
        // what failed.
        why = !filler.problem().empty()         ? filler.problem()
              : GetLastError() != ERROR_SUCCESS ? LastErrorText()
                                                : "the path cannot be made a Windows path";
        return false;
    }
    return true;
}

} // namespace quorlend::tool
