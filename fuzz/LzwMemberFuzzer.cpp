// DecodeMember with the DIFF conversion behind it, and the expander alone
// against the plain oracle and the bound of what the codes can produce. Input: a 32-bit
// little-endian output cap (taken modulo 1 MiB + 1), then the member's stored bytes, which are
// written to a file and decoded from offset 0. Checks the result codes and what each may leave in
// the handle, the lock count and size of the delivered block, that the expander and the oracle give
// the same block, that the member delivers that block unless it became a BMP file, and that nothing
// is left alive.
#include "common/ArchiveFile.h"
#include "common/ByteOrder.h"
#include "common/Result.h"
#include "fuzz/FuzzHost.h"
#include "payload/DiffToBmp.h"
#include "payload/LzwBound.h"
#include "payload/LzwDecoder.h"
#include "payload/LzwFormat.h"
#include "payload/LzwHeader.h"
#include "platform/Platform.h"
#include "plugin/Settings.h"
#include "tests/payload/DecodeHelpers.h"
#include "tests/payload/LzwOracle.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using namespace quorlend;
using namespace quorlend::fuzz;
using Bytes = std::vector<uint8_t>;

struct Delivered {
    Result result;
    std::optional<Bytes> bytes; // on ResultOk
};

Delivered DecodeThroughMember(const std::string& path, uint32_t storedSize, uint32_t outputCap) {
    ArchiveFile file;
    Require(file.Open(path.c_str()) == ResultOk, "cannot open the input file");
    auto* const sentinel = reinterpret_cast<platform::MemoryHandle>(0x5E17);
    platform::MemoryHandle block = sentinel;
    const Result result = DecodeMember(file, 0, storedSize, &block, outputCap,
                                       DecodingContext{DefaultBackgroundColor});
    Delivered delivered{result, std::nullopt};
    switch (result) {
    case ResultOk: {
        Require(block != nullptr && block != sentinel, "ResultOk without a block");
        Require(platform::MovableLockCount(block) == 0, "a decoded block left locked");
        const uint32_t size = platform::MovableSize(block);
        auto* bytes = static_cast<const uint8_t*>(platform::LockMovable(block));
        Require(size > 0 && bytes != nullptr, "a decoded block the host cannot lock");
        // Only a BMP file made from a DIFF image may exceed the cap.
        if (size > outputCap)
            Require(size >= 2 && std::memcmp(bytes, "BM", 2) == 0,
                    "more decoded bytes than the cap");
        delivered.bytes.emplace(bytes, bytes + size);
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
    return delivered;
}

bool StartsWith(const Bytes& bytes, const char* magic, size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BeginInput();
    if (size < 4 || size > MaxInputSize)
        return 0;
    const uint32_t outputCap = LoadLe32(data) % ((1u << 20) + 1);
    const Bytes stored(data + 4, data + size);
    const uint32_t storedSize = uint32_t(stored.size());
    const Delivered member = DecodeThroughMember(WriteInputFile(data + 4, storedSize, "member.lzw"),
                                                 storedSize, outputCap);
    RequireNothingAlive();

    const std::optional<Bytes> expanded = testing::OracleDecode(stored, outputCap);
    uint32_t produced = 0;
    Require(testing::FastDecode(stored, outputCap, &produced) == expanded,
            "the expander parts from the oracle");
    // Without a whole header no code is read at all.
    LzwHeader header;
    const uint32_t headerSize =
        ParseLzwHeader(stored.data(), storedSize, header) ? header.size : storedSize;
    Require(produced <= LzwMostBytesFromCodes(LzwMostCodes(storedSize, headerSize)),
            "the codes produced more than the stored size allows");
    // The member delivers the decoded block, or the BMP file of a DIFF image
    // when the conversion had its block; no block is ResultUnknownFormat (also
    // when it declares more than its codes can produce).
    const std::optional<Bytes> oracle = testing::OracleDecodeMember(stored, outputCap);
    if (member.result == ResultOk) {
        Require(oracle.has_value(), "a member block where the oracle decodes none");
        if (*member.bytes != *oracle)
            Require(oracle->size() > DiffConversionThreshold && StartsWith(*oracle, "DIFF", 4) &&
                        StartsWith(*member.bytes, "BM", 2),
                    "a member block that is neither the decoded one nor its BMP file");
    } else if (member.result == ResultUnknownFormat) {
        Require(!oracle.has_value(), "no member block where the oracle decodes one");
    }
    return 0;
}
