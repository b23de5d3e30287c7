// DecodeMember on its own, with the DIFF conversion behind it. Input: a
// 32-bit little-endian output cap (taken modulo 1 MiB + 1), then the member's
// stored bytes, which are written to a file and decoded from offset 0.
// Checks the result codes and what each may leave in the handle, the lock
// count and size of the delivered block, and that nothing is left alive.
#include "common/ArchiveFile.h"
#include "common/ByteOrder.h"
#include "common/Result.h"
#include "fuzz/FuzzHost.h"
#include "payload/LzwDecoder.h"
#include "platform/Platform.h"
#include "plugin/Settings.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorlend;
    using namespace quorlend::fuzz;
    BeginInput();
    if (size < 4 || size > MaxInputSize)
        return 0;
    const uint32_t outputCap = LoadLe32(data) % ((1u << 20) + 1);
    const uint32_t storedSize = uint32_t(size - 4);
    const std::string& path = WriteInputFile(data + 4, storedSize, "member.lzw");
    {
        ArchiveFile file;
        Require(file.Open(path.c_str()) == ResultOk, "cannot open the input file");
        auto* const sentinel = reinterpret_cast<platform::MemoryHandle>(0x5E17);
        platform::MemoryHandle block = sentinel;
        const Result result = DecodeMember(file, 0, storedSize, &block, outputCap,
                                           DecodingContext{DefaultBackgroundColor});
        switch (result) {
        case ResultOk: {
            Require(block != nullptr && block != sentinel, "ResultOk without a block");
            Require(platform::MovableLockCount(block) == 0, "a decoded block left locked");
            const uint32_t delivered = platform::MovableSize(block);
            auto* bytes = static_cast<const uint8_t*>(platform::LockMovable(block));
            Require(delivered > 0 && bytes != nullptr, "a decoded block the host cannot lock");
            // Only a BMP file made from a DIFF image may exceed the cap.
            if (delivered > outputCap)
                Require(delivered >= 2 && std::memcmp(bytes, "BM", 2) == 0,
                        "more decoded bytes than the cap");
            platform::UnlockMovable(block);
            platform::FreeMovable(block);
            break;
        }
        case ResultUnknownFormat:
            Require(block == nullptr, "ResultUnknownFormat without the null handle");
            break;
        case ResultNoMemory:
        case ResultReadError:
            Require(block == sentinel, "the handle was written on a failure");
            break;
        default:
            Require(false, "DecodeMember gave an unexpected code");
        }
    }
    RequireNothingAlive();
    return 0;
}
