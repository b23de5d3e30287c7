#pragma once
// What a writer lays out: the archive as a run of pieces, each either bytes
// the writer made (the head and tables, packed or encoded members) or a range
// of a source file whose bytes go into the archive unread (an old archive's
// members that a replacement keeps). Only the made bytes are held in memory;
// whoever writes the file copies the ranges from the source.
#include "common/ByteBuffer.h"

#include <cstdint>

namespace quorlend {

// One piece, in file order: made bytes (bytes not null) or size bytes at
// sourceOffset of the source file (bytes null).
struct LayoutPiece {
    const uint8_t* bytes = nullptr;
    uint32_t sourceOffset = 0;
    uint32_t size = 0;
};

class ArchiveLayout {
public:
    ArchiveLayout() = default;
    ArchiveLayout(const ArchiveLayout&) = delete;
    ArchiveLayout& operator=(const ArchiveLayout&) = delete;

    // Starts again with headSize zero bytes, for the writer to fill once the
    // members' places are known; false when out of memory.
    bool Start(uint32_t headSize);
    // Appends made bytes, or a range of the source. False when out of memory
    // or when the archive would pass 4 GiB - 1 (size() is then unchanged).
    bool Append(const uint8_t* bytes, uint32_t count);
    bool AppendSourceRange(uint32_t sourceOffset, uint32_t count);

    // The archive's size, made bytes and source ranges together.
    uint32_t size() const { return size_; }
    // The made bytes, one piece after another; the head comes first, at the
    // archive's start, for the writer to fill. When the layout has no source
    // range (Whole()), data()[0..size()) is the whole archive.
    uint8_t* data() const { return made_.data(); }
    bool Whole() const { return !hasSourceRange_; }

    uint32_t PieceCount() const { return pieceCount_; }
    LayoutPiece Piece(uint32_t index) const;

private:
    struct StoredPiece {
        bool fromSource;
        uint32_t offset; // in made_, or in the source
        uint32_t size;
    };
    bool AddPiece(bool fromSource, uint32_t offset, uint32_t count);
    StoredPiece PieceAt(uint32_t index) const;

    ByteBuffer made_;
    ByteBuffer pieces_; // StoredPiece records, pieceCount_ of them
    uint32_t pieceCount_ = 0;
    uint32_t size_ = 0;
    bool hasSourceRange_ = false;
};

} // namespace quorlend
