// The LZW encoder against the module's decoder: whatever the bytes and the
// options, the encoder writes a stream (or refuses options out of range, which
// these never are) and the decoder gives back exactly the bytes. Input: the
// header form, the dictionary's last entry, codes per block and the reset and
// end-mark switches in 5 bytes, then the bytes to encode.
#include "common/ArchiveFile.h"
#include "common/ByteOrder.h"
#include "common/MovableBlock.h"
#include "fuzz/FuzzHost.h"
#include "payload/LzwDecoder.h"
#include "payload/LzwEncoder.h"

#include <cstring>

namespace {

using namespace quorlend;
using namespace quorlend::fuzz;

constexpr size_t OptionBytes = 5;

LzwEncoding EncodingOf(const uint8_t* options) {
    LzwEncoding encoding;
    encoding.form = (options[0] & 1) ? LzwHeaderForm::Acp : LzwHeaderForm::Plain;
    encoding.resetWith256 = (options[0] & 2) != 0;
    encoding.endMark = (options[0] & 4) != 0;
    // Mostly small dictionaries, so that blocks end and resets are met.
    const uint32_t span = (options[0] & 8) ? LzwLastEntry - LzwFirstEntry + 1 : 512;
    encoding.lastEntry = LzwFirstEntry + LoadLe16(options + 1) % span;
    encoding.codesPerBlock = (options[0] & 16) ? LoadLe16(options + 3) % 2048 : 0;
    return encoding;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BeginInput();
    if (size < OptionBytes || size > MaxInputSize)
        return 0;
    const LzwEncoding encoding = EncodingOf(data);
    const uint8_t* plain = data + OptionBytes;
    const uint32_t plainSize = uint32_t(size - OptionBytes);
    {
        ByteBuffer stored;
        const Result encoded = EncodeLzwMember(plain, plainSize, encoding, stored);
        if (encoded == ResultNoMemory)
            return 0;
        Require(encoded == ResultOk, "the encoder refused options in range");
        if (plainSize == 0)
            return 0; // an empty member decodes to no block by design
        const std::string& path = WriteInputFile(stored.data(), stored.size(), "member.lzw");
        ArchiveFile file;
        Require(file.Open(path.c_str()) == ResultOk, "cannot open the stream's file");
        LzwDecoder decoder;
        if (decoder.Load(file, 0, uint32_t(stored.size())) != ResultOk)
            return 0; // out of memory
        MovableBlock block;
        uint32_t decodedSize = UncappedOutput;
        MemberProblem problem = MemberProblem::None;
        const uint8_t* decoded = decoder.Expand(block, decodedSize, &problem);
        Require(decoded != nullptr || problem == MemberProblem::NoMemory,
                "the decoder rejects the encoder's stream");
        if (decoded != nullptr) {
            Require(decodedSize == plainSize, "the stream decodes to another size");
            Require(std::memcmp(decoded, plain, plainSize) == 0,
                    "the stream decodes to other bytes");
        }
    }
    RequireNothingAlive();
    return 0;
}
