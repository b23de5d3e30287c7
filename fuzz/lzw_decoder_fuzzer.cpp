// The fast expander against the plain oracle on any stored bytes: the first
// two input bytes choose the cap, the rest is the member stream. Any
// difference aborts.
#include "payload/LzwDecoder.h"
#include "payload/LzwExpander.h"
#include "payload/LzwPeek.h"
#include "tests/payload/LzwOracle.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorlend;
    if (size < 2 || size > 4096)
        return 0;
    const uint32_t cap = uint32_t(data[0] | data[1] << 8) * 4;
    std::vector<uint8_t> stored(data + 2, data + size);

    static std::vector<LzwEntry> entries(LzwDictionaryEntries);
    static std::vector<uint8_t> suffixes(LzwDictionaryEntries), stack(LzwLongestString);
    LzwExpander expander;
    const uint32_t storedSize = uint32_t(stored.size());
    expander.Start(LzwWorkAreas{entries.data(), suffixes.data(), LzwDictionaryEntries, stack.data(),
                                LzwLongestString},
                   stored.data(), storedSize < 4 ? storedSize : 4, storedSize, nullptr);
    std::optional<std::vector<uint8_t>> fast;
    uint32_t decodedSize = 0;
    if (ReadDecodedSize(stored.data(), storedSize, expander, decodedSize)) {
        uint32_t n = decodedSize < cap ? decodedSize : cap;
        if (n > 0) {
            fast.emplace(n, 0xA5); // Run writes every byte, zeros after the decoded ones
            expander.Run(fast->data(), n);
        }
    }
    if (fast != testing::OracleDecode(stored, cap))
        std::abort();
    return 0;
}
