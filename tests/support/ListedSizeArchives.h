#pragma once
// Archives whose members take every form the listing sizes differently: the
// LZW member forms, DIFF images converted or not, damaged members, wrapped
// BMP sizes, shared positions and empty members.
#include "tests/support/ArchiveWriters.h"

#include <string>
#include <vector>

namespace quorlend::testing {

// Members whose delivered block may differ from their listed size, and why.
enum class ListedSizeException {
    None,
    WrappedSize,    // a BMP size past 32 bits: listed wrapped, delivered otherwise
    EmptyVafMember, // size 0: listed, never delivered
};
const char* Describe(ListedSizeException exception);

struct ListedSizeArchive {
    std::string fileName;
    Bytes bytes;
    // By member index; members not named are ListedSizeException::None.
    std::vector<std::pair<uint32_t, ListedSizeException>> exceptions;
};

std::vector<ListedSizeArchive> ListedSizeArchives();

} // namespace quorlend::testing
