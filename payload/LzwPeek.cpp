#include "payload/LzwPeek.h"

#include "payload/LzwBound.h"
#include "payload/LzwExpander.h"
#include "payload/LzwHeader.h"

#include <cstring>

namespace quorlend {
namespace {

// Enough for the "acp" header and about 50 codes of 9 bits, the usual need
// of a 32-byte peek.
constexpr uint32_t PeekChunk = 64;

// A peek defines at most one entry per decoded byte.
constexpr uint32_t PeekEntries = LzwFirstEntry + LzwPeekMaxBytes + 1;
constexpr uint32_t PeekStack = 64;
static_assert(PeekStack >= PeekEntries - LzwFirstEntry + 3, "the peek stack holds every string");

// Reads the member's stored bytes in chunks, straight on from the last read.
class ChunkedStoredBytes final : public StoredByteSource {
public:
    ChunkedStoredBytes(const ArchiveFile& file, uint32_t unread) : file_(file), unread_(unread) {}

    Result First(uint32_t position, uint32_t& got) {
        got = unread_ < PeekChunk ? unread_ : PeekChunk;
        Result result = file_.ReadAt(position, buffer_, got);
        unread_ -= got;
        return result;
    }
    StoredWindow Refill(StoredWindow current) override {
        if (unread_ == 0 || failed_)
            return current;
        uint32_t kept = current.end - current.next;
        std::memmove(buffer_, current.window + current.next, kept);
        uint32_t want = PeekChunk - kept;
        if (want > unread_)
            want = unread_;
        if (file_.ReadExact(buffer_ + kept, want) != ResultOk) {
            failed_ = true;
            return StoredWindow{buffer_, 0, kept};
        }
        unread_ -= want;
        return StoredWindow{buffer_, 0, kept + want};
    }
    const uint8_t* buffer() const { return buffer_; }
    bool failed() const { return failed_; }

private:
    const ArchiveFile& file_;
    uint32_t unread_; // stored bytes not yet read
    bool failed_ = false;
    uint8_t buffer_[PeekChunk];
};

} // namespace

Result PeekMember(const ArchiveFile& file, uint32_t position, uint32_t compressedSize, uint32_t cap,
                  uint8_t* output, uint32_t& size, MemberProblem* problem) {
    if (cap > LzwPeekMaxBytes)
        cap = LzwPeekMaxBytes;
    std::memset(output, 0, cap);
    ChunkedStoredBytes stored(file, compressedSize);
    uint32_t got = 0;
    if (stored.First(position, got) != ResultOk)
        return ResultReadError;

    // compressedSize < 4 leaves got < 4, and there is no header.
    LzwHeader header;
    if (!ParseLzwHeader(stored.buffer(), got, header))
        return ResultUnknownFormat;
    // A member that declares more than its codes can produce decodes to
    // nothing at any cap, as in DecodeMember.
    const uint32_t decodedSize = header.declaredSize;
    if (!LzwCodesCanProduce(compressedSize, header.size, decodedSize))
        return ReportProblem(problem, MemberProblem::ClaimsTooMuch, ResultUnknownFormat);
    uint32_t n = decodedSize < cap ? decodedSize : cap;
    if (n == 0)
        return ResultUnknownFormat;
    LzwEntry entries[PeekEntries];
    uint8_t suffixes[PeekEntries];
    uint8_t stack[PeekStack];
    LzwExpander expander;
    expander.Start(LzwWorkAreas{entries, suffixes, PeekEntries, stack, PeekStack}, stored.buffer(),
                   header.size, got, &stored);
    expander.Run(output, n);
    if (stored.failed())
        return ResultReadError;
    size = n;
    return ResultOk;
}

} // namespace quorlend
