#include "tests/support/OverclaimingMembers.h"

#include "tests/support/ArchiveWriters.h"
#include "tests/support/LzwEncoder.h"

#include <stdexcept>
#include <string>

namespace quorlend::testing {

Bytes OverclaimingMember() {
    return LzwCodeWriter(0x7FFFFFFF, false).Code('x', 9).Finish();
}

Bytes OverclaimingVctArchive() {
    const std::string note = "This archive holds one member that claims 2 GiB from six stored "
                             "bytes. Its codes can produce one byte at most, so it is damaged "
                             "and must fail alone, before anything is allocated for it; this "
                             "note is listed and extracted as usual.";
    const Bytes text = LzwEncode(Bytes(note.begin(), note.end()));
    // 1 count byte, 4 member-count bytes, two 32-byte records, the members.
    constexpr size_t wanted = 1220;
    const size_t fixed = 1 + 4 + 2 * 32 + text.size() + OverclaimingMember().size();
    if (fixed > wanted || (wanted - fixed) % 3 != 0 || (wanted - fixed) / 3 > 255)
        throw std::logic_error("the note does not make a 1220-byte archive");
    Bytes archive = WriteVctArchive({{"NOTE", "TXT", text}, {"HUGE", "DAT", OverclaimingMember()}},
                                    uint8_t((wanted - fixed) / 3));
    if (archive.size() != wanted)
        throw std::logic_error("the archive is not 1220 bytes");
    return archive;
}

Bytes OverclaimingBinArchive() {
    return WriteBinArchive(
        {{"RUN.DAT", RunOfOneByte('r', 300)}, {"HUGE.DAT", OverclaimingMember()}});
}

Bytes RunOfOneByte(uint8_t byte, uint32_t codes, bool acpForm) {
    const uint64_t size = uint64_t(codes) * (codes + 1) / 2;
    if (codes == 0 || size > 0xFFFFFFFFu)
        throw std::invalid_argument("a run of 1 to 92681 codes");
    LzwCodeWriter writer(uint32_t(size), acpForm);
    uint32_t width = 9;
    writer.Code(byte, width);
    for (uint32_t code = 259; code < 259 + codes - 1; ++code) {
        while (code >> width) {
            writer.Code(257, width);
            ++width;
        }
        writer.Code(code, width);
    }
    writer.Code(258, width).Code(256, 9);
    return writer.Finish();
}

} // namespace quorlend::testing
