/*
 * Words the messages for a copy of kept members that fails. The texts about one piece start from
 * KeptBytesText, so a range reads the same in each of them; the functions only build strings and
 * leave reporting to the caller.
 */
#pragma once
// What copying an archive's kept members says when it cannot go on: the
// same words from every platform's copy (WholeFileLinux.cpp,
// WholeFileWin32.cpp).
#include "formats/ArchiveLayout.h"

#include <cstdint>
#include <string>

namespace quorlend::tool {

// The second number is one past the last byte: offset 100 and size 20 give "100..120". The sum is
// made in 64 bits so that it does not wrap.
inline std::string KeptBytesText(const LayoutPiece& piece) {
    return "the kept bytes at " + std::to_string(piece.sourceOffset) + ".." +
           std::to_string(uint64_t(piece.sourceOffset) + piece.size);
}

inline std::string NoSourceText() {
    return "its kept members have no archive to come from";
}

// The source's size is given so that it can be compared with the end of the range.
inline std::string PastTheEndText(const LayoutPiece& piece, const std::string& source,
                                  uint64_t sourceSize) {
    return KeptBytesText(piece) + " pass the end of " + source + " (" + std::to_string(sourceSize) +
           " bytes)";
}

inline std::string EndedBeforeText(const LayoutPiece& piece, const std::string& source) {
    return KeptBytesText(piece) + ": " + source + " ended before them";
}

inline std::string CopyFailedText(const LayoutPiece& piece, const std::string& source,
                                  const std::string& why) {
    return "cannot copy " + KeptBytesText(piece) + " of " + source + ": " + why;
}

inline std::string ChangedWhileCopiedText(const std::string& source) {
    return source + " changed while its members were copied";
}

} // namespace quorlend::tool
