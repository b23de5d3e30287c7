#pragma once
// Files read and written whole by path, for the archives the tool writes
// and the files they are made of: read through the system's calls for any
// name it holds (the wide ones on Windows), written under a temporary name
// in the file's folder, flushed to disk and renamed over it, so that the
// file appears whole or not at all and a link of its name is replaced,
// never followed. One implementation a platform (WholeFileLinux.cpp,
// WholeFileWin32.cpp).
#include "formats/ArchiveLayout.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorlend::tool {

// The bytes of the file at path; false with why (which names the path).
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why);

// The file a layout's source ranges are copied from.
struct LayoutSource {
    std::string path;
    // Whether the file at path is still the one the ranges were taken from
    // (required for a layout with ranges): asked before the first copy and
    // again just before the new file takes its name, so that a source
    // changed meanwhile fails the write rather than give a file of old and
    // new bytes.
    std::function<bool()> unchanged;
    // Linux: the ranges through a bounded buffer, not the system's copy
    // between files (which falls back to the buffer by itself where it is
    // not offered). Windows always copies through the buffer.
    bool buffered = false;
};

// Writes the archive `layout` describes as the file at path: its made bytes
// from memory, its source ranges copied from source (which a layout with
// ranges needs) a bounded piece at a time. False with why, and the file at
// path as it was, when a range passes the source's end, the source changed,
// or a read or write fails.
bool WriteLaidOutFile(const std::string& path, const ArchiveLayout& layout,
                      const LayoutSource* source, std::string& why);

} // namespace quorlend::tool
