#pragma once
// What decoding a member takes from the module's settings. The extraction
// frame reads it once per extraction and passes it down to the codecs.
#include <cstdint>

namespace quorlend {

class DiffPaintMask;

struct DecodingContext {
    uint32_t backgroundColor; // blue | green << 8 | red << 16, laid under DIFF images
    // The tool's: when set, extracting a BIN or VCT member also says which
    // pixels of a DIFF image were painted (formats/LzwMember.h). The module
    // never sets it.
    DiffPaintMask* paintMask = nullptr;
};

} // namespace quorlend
