#pragma once
// Composition of one SMSSM picture with its chain of base pictures into a
// 24-bit BMP file: the chain's full picture first, then every difference
// picture on top, each read into its own scratch buffer just before it is
// decoded, and the BMP header in front.
#include "common/ArchiveFile.h"
#include "common/FileInfo.h"
#include "common/Result.h"

#include <cstdint>

namespace quorlend {

// Composes entry entryIndex of entries[0, entryCount) into bmpFile, the
// caller's block of bmpLength bytes (the entry's filesize). ResultOk with the
// whole BMP file; ResultNoMemory or ResultReadError from the step that failed;
// ResultUnknownFormat for a member it refuses: an index or base index outside
// the table, a chain that returns to a picture already on it, a block too
// small for the BMP header, a member shorter than its picture header or a
// block stream shorter than its flags call for. On failure the block may hold
// part of the chain; the caller releases it. Never writes outside
// bmpFile[0, bmpLength).
Result ComposeSmssmPicture(uint8_t* bmpFile, uint32_t bmpLength, uint32_t entryIndex,
                           const ArchiveEntry* entries, uint32_t entryCount,
                           const ArchiveFile& archiveFile);

} // namespace quorlend
