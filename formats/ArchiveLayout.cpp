/*
 * Builds an archive as an ordered list of pieces over two growing buffers: made_ holds bytes,
 * pieces_ the records that say where each run lies. Start comes first and resets both, appends add
 * at the end, and Piece turns a record back into a pointer or a source offset. Made pieces are
 * kept as offsets, which stay right if made_ moves its storage.
 */
#include "formats/ArchiveLayout.h"

#include "common/Check.h"

#include <cstring>

namespace quorlend {

bool ArchiveLayout::Start(uint32_t headSize) {
    made_.Clear();
    pieces_.Clear();
    pieceCount_ = 0;
    size_ = 0;
    hasSourceRange_ = false;
    if (!made_.Reserve(headSize))
        return false;
    if (headSize > 0)
        std::memset(made_.data(), 0, headSize);
    made_.SetSize(headSize);
    if (headSize > 0 && !AddPiece(false, 0, headSize))
        return false;
    size_ = headSize;
    return true;
}

ArchiveLayout::StoredPiece ArchiveLayout::PieceAt(uint32_t index) const {
    StoredPiece piece;
    // Copied as bytes, so the buffer need not be aligned for StoredPiece.
    std::memcpy(&piece, pieces_.data() + size_t(index) * sizeof piece, sizeof piece);
    return piece;
}

bool ArchiveLayout::AddPiece(bool fromSource, uint32_t offset, uint32_t count) {
    // A piece that continues the last one (made bytes after made bytes, or
    // the next bytes of the source) lengthens it, so that members kept one
    // after another become one copy.
    if (pieceCount_ > 0) {
        StoredPiece last = PieceAt(pieceCount_ - 1);
        // Source bytes 100 to 149 followed by a range at 150 of 30 become one piece of 80. The sum
        // is 64-bit because 0xFFFFFFF0 + 0x10 would wrap to 0 and falsely match a range at offset
        // 0.
        if (last.fromSource == fromSource && uint64_t(last.offset) + last.size == offset) {
            last.size += count; // within the archive's size, which is checked before
            std::memcpy(pieces_.data() + size_t(pieceCount_ - 1) * sizeof last, &last, sizeof last);
            return true;
        }
    }
    const StoredPiece piece{fromSource, offset, count};
    if (!pieces_.Append(reinterpret_cast<const uint8_t*>(&piece), sizeof piece))
        return false;
    ++pieceCount_;
    return true;
}

bool ArchiveLayout::Append(const uint8_t* bytes, uint32_t count) {
    if (count > 0xFFFFFFFFu - size_)
        return false;
    if (count == 0)
        return true;
    // A place in made_, not in the archive: after a 12-byte head and a 100-byte source range it is
    // 12, though size_ is 112.
    const uint32_t at = made_.size();
    if (!made_.Append(bytes, count))
        return false;
    if (!AddPiece(false, at, count)) {
        // Takes the bytes back, so that made_ holds none that no piece covers.
        made_.SetSize(at);
        return false;
    }
    size_ += count;
    return true;
}

bool ArchiveLayout::AppendSourceRange(uint32_t sourceOffset, uint32_t count) {
    if (count > 0xFFFFFFFFu - size_)
        return false;
    // Returning before the flag is set keeps Whole() true after an empty range.
    if (count == 0)
        return true;
    if (!AddPiece(true, sourceOffset, count))
        return false;
    hasSourceRange_ = true;
    size_ += count;
    return true;
}

LayoutPiece ArchiveLayout::Piece(uint32_t index) const {
    QUORLEND_CHECK(index < pieceCount_);
    const StoredPiece piece = PieceAt(index);
    LayoutPiece out;
    out.size = piece.size;
    if (piece.fromSource)
        out.sourceOffset = piece.offset;
    else
        out.bytes = made_.data() + piece.offset;
    return out;
}

} // namespace quorlend
