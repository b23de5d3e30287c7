/*
 * Gives the tests several ways into the LZW decoder: straight from memory, or as a member lying
 * inside a temporary archive file, decoded whole or only peeked at. The two file helpers share one
 * file layout, with foreign bytes on both sides of the member, and return the result code together
 * with the bytes, which are present only on success. The samples at the end are plain data for
 * round trips.
 */
#include "tests/payload/DecodeHelpers.h"
#include "plugin/Settings.h"

#include "common/ArchiveFile.h"
#include "payload/LzwDecoder.h"
#include "payload/LzwExpander.h"
#include "payload/LzwHeader.h"
#include "payload/LzwPeek.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/HostBlocks.h"
#include "tests/support/SampleData.h"
#include "tests/support/TempFiles.h"

namespace quorlend::testing {

// Returns nothing when the header does not parse or there are no bytes to make, and leaves
// *produced untouched then.
std::optional<Bytes> FastDecode(const Bytes& stored, uint32_t cap, uint32_t* produced) {
    // The expander is handed raw pointers to these three buffers, so they must outlive the call to
    // Run.
    std::vector<LzwEntry> entries(LzwDictionaryEntries);
    Bytes suffixes(LzwDictionaryEntries);
    Bytes stack(LzwLongestString);
    LzwExpander expander;
    uint32_t size = uint32_t(stored.size());
    LzwHeader header;
    if (!ParseLzwHeader(stored.data(), size, header))
        return std::nullopt;
    expander.Start(LzwWorkAreas{entries.data(), suffixes.data(), LzwDictionaryEntries, stack.data(),
                                LzwLongestString},
                   stored.data(), header.size, size, nullptr);
    const uint32_t decodedSize = header.declaredSize;
    // The smaller of the two counts: a declared size of 1000 with a cap of 64 gives 64 bytes of
    // output.
    uint32_t n = decodedSize < cap ? decodedSize : cap;
    if (n == 0)
        return std::nullopt;
    // Not cleared: Run writes every byte, the codes' and zeros after them.
    Bytes output(n, 0xA5);
    // The output keeps its length n even if Run reports fewer bytes; the caller learns that count
    // only through produced.
    const uint32_t made = expander.Run(output.data(), n);
    if (produced)
        *produced = made;
    return output;
}

namespace {

constexpr uint32_t Lead = 5; // the member does not start at offset 0

// A member of 100 bytes makes a file of 5 + 100 + 16 = 121 bytes and occupies offsets 5 to 104.
std::string WriteMemberFile(const TempDir& dir, const Bytes& stored) {
    ByteWriter file;
    file.Fill(Lead, 0xEE).Bytes(stored).Fill(16, 0xEE); // bytes behind the member are not its own
    return dir.Write("member.bin", file.bytes());
}

} // namespace

Decoded DecodeThroughFile(const Bytes& stored, uint32_t cap) {
    TempDir dir;
    ArchiveFile file;
    if (file.Open(WriteMemberFile(dir, stored).c_str()) != ResultOk)
        return {ResultReadError, std::nullopt};
    // A made-up value that is not null, so that a DecodeMember that leaves the handle alone on
    // ResultUnknownFormat is noticed below. It must never be used as a block.
    platform::MemoryHandle handle = reinterpret_cast<platform::MemoryHandle>(0x1);
    Result result = DecodeMember(file, Lead, uint32_t(stored.size()), &handle, cap,
                                 DecodingContext{DefaultBackgroundColor});
    Decoded decoded{result, std::nullopt};
    if (result == ResultOk)
        decoded.bytes = TakeBlock(handle);
    else if (result == ResultUnknownFormat && handle != nullptr)
        decoded.result = -100; // the handle must be null
    // TakeBlock is called only after ResultOk; for failures other than ResultUnknownFormat the
    // handle is not looked at.
    return decoded;
}

Decoded PeekThroughFile(const Bytes& stored, uint32_t cap) {
    TempDir dir;
    ArchiveFile file;
    if (file.Open(WriteMemberFile(dir, stored).c_str()) != ResultOk)
        return {ResultReadError, std::nullopt};
    uint8_t output[LzwPeekMaxBytes];
    // Not zero to begin with, so a success that forgot to set the size would not pass for an empty
    // peek.
    uint32_t size = 0xDEAD;
    Result result = PeekMember(file, Lead, uint32_t(stored.size()), cap, output, size);
    Decoded decoded{result, std::nullopt};
    // Copied out because output is local to this call.
    if (result == ResultOk)
        decoded.bytes = Bytes(output, output + size);
    return decoded;
}

// The flag is true for text and false for binary data. The 600 KB samples hold 600 * 1024 = 614400
// bytes, while the smaller ones count in thousands.
std::vector<Sample> RoundTripSamples() {
    return {{"text, 35 KB", true, EnglishLikeText(35000, 1)},
            {"text, 11 KB", true, EnglishLikeText(11000, 2)},
            {"text, 600 KB", true, EnglishLikeText(600 * 1024, 3)},
            {"binary, 150 KB", false, BinaryLikeBytes(150000, 4)},
            {"binary, 125 KB", false, BinaryLikeBytes(125000, 5)},
            {"binary, 600 KB", false, BinaryLikeBytes(600 * 1024, 6)}};
}

} // namespace quorlend::testing
