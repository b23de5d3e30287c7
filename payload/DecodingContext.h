#pragma once
// What decoding a member takes from the module's settings. The extraction
// frame reads it once per extraction and passes it down to the codecs.
#include <cstdint>

namespace quorlend {

struct DecodingContext {
    uint32_t backgroundColor; // blue | green << 8 | red << 16, laid under DIFF images
};

} // namespace quorlend
