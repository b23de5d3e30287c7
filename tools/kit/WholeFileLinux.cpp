/*
 * Reads a file into memory and writes an archive layout out as a file, through Linux system calls.
 * WriteLaidOutFile opens the target's folder and hands a LayoutFiller to
 * platform::ReplaceFileWith; its Fill writes the pieces in order, taking each from memory or from
 * a range of the source. Reasons for a failure come back by two ways, as text in problem_ or as
 * errno, and WriteLaidOutFile looks at them in that order, so errno must be kept or cleared on
 * purpose along the way.
 */
#include "tools/kit/WholeFile.h"

#include "platform/linux/ReplaceFile.h"
#include "tools/kit/FileNaming.h"
#include "tools/kit/LaidOutCopyText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlend::tool {
namespace {

// A file descriptor, closed on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same number twice, the second time perhaps under a file opened since.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

// When the open fails, bytes keeps its old contents; after a later failure it holds what was read
// so far, so a caller uses it only on true.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        why = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // Room for the size the file has now, then read in large pieces to its
    // end (one that grows meanwhile is read to its new end).
    constexpr uint64_t Largest = 0xFFFFFFFFu;
    constexpr size_t Piece = size_t(1) << 20;
    struct stat status;
    bytes.clear();
    // The size is only a hint for the room. A file of 100 bytes gets room for at least 101: the
    // first read takes 100, the next has a byte of room left, gets 0 and ends the loop without
    // another allocation. Files that state size 0, as those in /proc do, grow by Piece instead.
    if (::fstat(file.get(), &status) == 0 && status.st_size > 0 &&
        uint64_t(status.st_size) <= Largest)
        bytes.reserve(size_t(status.st_size) + 1); // + 1: the read that sees the end
    // With exactly Largest bytes held the loop runs once more, to tell a file that ends there from
    // one that goes on.
    while (bytes.size() <= Largest) {
        const size_t held = bytes.size();
        if (bytes.capacity() == held)
            bytes.reserve(held + Piece);
        bytes.resize(bytes.capacity());
        const ssize_t got = ::read(file.get(), bytes.data() + held, bytes.size() - held);
        // Cut back to what really arrived; an interrupted read (EINTR) leaves the size at held and
        // is simply tried again.
        bytes.resize(held + size_t(got > 0 ? got : 0));
        if (got == 0)
            break;
        if (got < 0 && errno != EINTR) {
            why = "cannot read " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    if (bytes.size() > Largest) {
        why = "larger than an archive can hold";
        return false;
    }
    return true;
}

namespace {

// The layout's pieces into the temporary file, the source opened for the
// time of the copy; problem_ says why when the reason is no system error.
class LayoutFiller final : public platform::FileFiller {
public:
    LayoutFiller(const ArchiveLayout& layout, const LayoutSource* source)
        : layout_(layout), source_(source) {}

    // The source's descriptor lives only as long as this call, so it is closed on each return,
    // before Confirm can run.
    bool Fill(int fd) override {
        const Descriptor in(source_ != nullptr && !layout_.Whole()
                                ? ::open(source_->path.c_str(), O_RDONLY | O_CLOEXEC)
                                : -1);
        struct stat status;
        uint64_t sourceSize = 0;
        if (!layout_.Whole()) {
            if (source_ == nullptr) {
                problem_ = NoSourceText();
                return Stop();
            }
            if (in.get() < 0 || ::fstat(in.get(), &status) != 0) {
                problem_ = "cannot read " + source_->path + ": " + std::strerror(errno);
                return Stop();
            }
            sourceSize = uint64_t(status.st_size);
            // Asked once the source is open and measured but before a byte is written, so a source
            // already changed costs no copying.
            if (!SourceUnchanged())
                return Stop();
        }
        const platform::RangeCopy how = source_ != nullptr && source_->buffered
                                            ? platform::RangeCopy::Buffered
                                            : platform::RangeCopy::System;
        for (uint32_t k = 0; k < layout_.PieceCount(); ++k) {
            const LayoutPiece piece = layout_.Piece(k);
            if (piece.bytes != nullptr) {
                // No problem_ here: errno from the failed write is the reason, so Stop, which
                // would clear it, is not used.
                if (!platform::WriteAll(fd, piece.bytes, piece.size))
                    return false;
                continue;
            }
            // Added in 64 bits: offset 0xFFFFFFF0 and size 0x20 give 0x100000010, where 32 bits
            // would wrap to 0x10 and pass.
            if (uint64_t(piece.sourceOffset) + piece.size > sourceSize) {
                problem_ = PastTheEndText(piece, source_->path, sourceSize);
                return Stop();
            }
            // An errno of 0 after a failed copy means that the source ended early; otherwise it
            // names the error.
            if (!platform::CopyFileRange(fd, in.get(), piece.sourceOffset, piece.size, how)) {
                problem_ = errno == 0 ? EndedBeforeText(piece, source_->path)
                                      : CopyFailedText(piece, source_->path, std::strerror(errno));
                return false;
            }
        }
        return true;
    }

    bool Confirm() override { return layout_.Whole() || SourceUnchanged(); }

    const std::string& problem() const { return problem_; }

private:
    // Needs a source. One that brings no unchanged check counts as changed, so the copy is refused
    // rather than made unchecked.
    bool SourceUnchanged() {
        if (source_->unchanged && source_->unchanged())
            return true;
        problem_ = ChangedWhileCopiedText(source_->path);
        return Stop();
    }
    // For refusals explained in problem_: with errno at 0 no system error is left to be taken for
    // the reason.
    bool Stop() {
        errno = 0;
        return false;
    }

    const ArchiveLayout& layout_;
    const LayoutSource* source_;
    std::string problem_;
};

} // namespace

// The folder is opened first, so a missing folder is the reason given even when the name is bad
// too.
bool WriteLaidOutFile(const std::string& path, const ArchiveLayout& layout,
                      const LayoutSource* source, std::string& why) {
    const PathParts parts = SplitPath(path);
    const Descriptor folder(::open(parts.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || parts.name.empty() || parts.name == "." || parts.name == "..") {
        why = folder.get() < 0 ? std::strerror(errno) : "not a file name";
        return false;
    }
    LayoutFiller filler(layout, source);
    // A value left by some earlier call would otherwise be reported as the reason below.
    errno = 0;
    if (!platform::ReplaceFileWith(folder.get(), parts.name.c_str(), filler,
                                   platform::Replacement{0666, true})) {
        why = !filler.problem().empty() ? filler.problem()
              : errno                   ? std::strerror(errno)
                                        : "nothing written";
        return false;
    }
    return true;
}

} // namespace quorlend::tool
