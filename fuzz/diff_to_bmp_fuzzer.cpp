// The DIFF conversion on any decoded data beginning with "DIFF": every read
// and write must stay inside the data and the block (the sanitizers watch).
#include "payload/DiffToBmp.h"
#include "plugin/Settings.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorlend;
    if (size > 1 << 16)
        return 0;
    std::vector<uint8_t> diff(33 + size, 0);
    std::memcpy(diff.data(), "DIFF", 4);
    // Small pictures: the width and height come from two bytes each.
    if (size >= 6) {
        diff[4] = data[0];
        diff[5] = data[1] & 3;
        diff[8] = data[2];
        diff[9] = data[3] & 3;
        diff[12] = data[4];
        diff[14] = data[5] & 1;
    }
    std::memcpy(diff.data() + 32, data, size);
    platform::MemoryHandle handle = nullptr;
    if (ConvertDiffToBmp(diff.data(), uint32_t(diff.size()), DefaultBackgroundColor, &handle)) {
        platform::UnlockMovable(handle);
        platform::FreeMovable(handle);
    }
    return 0;
}
