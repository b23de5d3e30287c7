#include "tests/payload/DecodeHelpers.h"

#include "common/ArchiveFile.h"
#include "payload/LzwDecoder.h"
#include "payload/LzwExpander.h"
#include "payload/LzwPeek.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/HostBlocks.h"
#include "tests/support/TempFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace quorlend::testing {

std::optional<Bytes> FastDecode(const Bytes& stored, uint32_t cap) {
    std::vector<LzwEntry> entries(LzwDictionaryEntries);
    Bytes suffixes(LzwDictionaryEntries);
    Bytes stack(LzwLongestString);
    LzwExpander expander;
    uint32_t size = uint32_t(stored.size());
    expander.Start(LzwWorkAreas{entries.data(), suffixes.data(), LzwDictionaryEntries, stack.data(),
                                LzwLongestString},
                   stored.data(), size < 4 ? size : 4, size, nullptr);
    uint32_t decodedSize = 0;
    if (!ReadDecodedSize(stored.data(), size, expander, decodedSize))
        return std::nullopt;
    uint32_t n = decodedSize < cap ? decodedSize : cap;
    if (n == 0)
        return std::nullopt;
    // Not cleared: Run writes every byte, the codes' and zeros after them.
    Bytes output(n, 0xA5);
    expander.Run(output.data(), n);
    return output;
}

namespace {

constexpr uint32_t Lead = 5; // the member does not start at offset 0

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
    platform::MemoryHandle handle = reinterpret_cast<platform::MemoryHandle>(0x1);
    Result result = DecodeMember(file, Lead, uint32_t(stored.size()), &handle, cap);
    Decoded decoded{result, std::nullopt};
    if (result == ResultOk)
        decoded.bytes = TakeBlock(handle);
    else if (result == ResultUnknownFormat && handle != nullptr)
        decoded.result = -100; // the handle must be null
    return decoded;
}

Decoded PeekThroughFile(const Bytes& stored, uint32_t cap) {
    TempDir dir;
    ArchiveFile file;
    if (file.Open(WriteMemberFile(dir, stored).c_str()) != ResultOk)
        return {ResultReadError, std::nullopt};
    uint8_t output[LzwPeekMaxBytes];
    uint32_t size = 0xDEAD;
    Result result = PeekMember(file, Lead, uint32_t(stored.size()), cap, output, size);
    Decoded decoded{result, std::nullopt};
    if (result == ResultOk)
        decoded.bytes = Bytes(output, output + size);
    return decoded;
}

std::vector<std::string> SampleFiles() {
    std::vector<std::string> found;
    for (const char* path :
         {"/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/Apache-2.0",
          "/usr/share/dict/words", "/bin/ls", "/usr/bin/cmake", "/bin/sh"}) {
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error))
            found.push_back(path);
    }
    return found;
}

Bytes ReadSample(const std::string& path, size_t limit) {
    Bytes bytes = ReadWholeFile(path);
    if (bytes.size() > limit)
        bytes.resize(limit);
    return bytes;
}

} // namespace quorlend::testing
