#pragma once
// The listing's look at a member's first decoded bytes. It decodes as
// DecodeMember would with the same small cap, but reads the stored bytes a
// small chunk at a time, only as far as the codes it decodes reach, and
// needs no work areas beyond a few kilobytes of its own.
#include "common/ArchiveFile.h"
#include "common/MemberProblem.h"
#include "common/Result.h"

#include <cstdint>

namespace quorlend {

constexpr uint32_t LzwPeekMaxBytes = 32;

// Decodes at most cap (<= LzwPeekMaxBytes) bytes of the member into
// output[0..size), the rest of output[0..cap) zero. ResultReadError when a
// seek or read fails; ResultUnknownFormat when nothing is decoded (a decoded
// size or cap of 0, a header that is not all there, a decoded size beyond
// what the member's codes can produce); size set only on ResultOk. For that
// last case *problem, when given, is ClaimsTooMuch.
Result PeekMember(const ArchiveFile& file, uint32_t position, uint32_t compressedSize, uint32_t cap,
                  uint8_t* output, uint32_t& size, MemberProblem* problem = nullptr);

} // namespace quorlend
