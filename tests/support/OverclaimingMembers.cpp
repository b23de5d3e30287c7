/*
 * Builds compressed members and archives around one boundary: how many bytes a given number of
 * codes can produce. One member claims far more than its single code can give, while a run of one
 * byte reaches the most its codes allow and declares just that. Both archive builders embed the
 * first kind; the BIN one adds a run beside it, and the VCT one adjusts its own text until the
 * file has a set size.
 */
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
    std::string note = "This archive holds one member that claims 2 GiB from six stored "
                       "bytes. Its codes can produce one byte at most, so it is damaged "
                       "and must fail alone, before anything is allocated for it; this "
                       "note is listed and extracted as usual. A member's stored size "
                       "says how many codes it holds, each at least nine bits wide; the "
                       "first code gives one byte, every later one at most one byte more "
                       "than the longest string before it, and none more than the "
                       "dictionary's longest string. A member that declares more than "
                       "that is refused with the code for an unknown format, and the "
                       "listing shows it as empty, so that nothing claims bytes that no "
                       "extraction will ever deliver.";
    // 1 count byte, 3 bytes an item, 4 member-count bytes, two 32-byte
    // records, the members; the note ends in as many full stops as make the
    // rest a whole number of items.
    constexpr size_t wanted = 1220;
    Bytes text;
    size_t fixed = 0;
    // The fixed part is 75 bytes plus the packed note, so the note must pack to 380 to 1145 bytes
    // with remainder 2 on division by 3. At 380, fixed is 455 and the 765 bytes left make 255
    // items, the most the count byte holds. A further full stop may change the packed size, so
    // each try encodes again.
    for (int tries = 0; tries < 12; ++tries, note += '.') {
        text = LzwEncode(Bytes(note.begin(), note.end()));
        fixed = 1 + 4 + 2 * 32 + text.size() + OverclaimingMember().size();
        if (fixed <= wanted && (wanted - fixed) % 3 == 0)
            break;
    }
    if (fixed > wanted || (wanted - fixed) % 3 != 0 || (wanted - fixed) / 3 > 255)
        throw std::logic_error("the note does not make a 1220-byte archive");
    Bytes archive = LayOutVctArchive({{"NOTE", "TXT", text}, {"HUGE", "DAT", OverclaimingMember()}},
                                     uint8_t((wanted - fixed) / 3));
    if (archive.size() != wanted)
        throw std::logic_error("the archive is not 1220 bytes");
    return archive;
}

Bytes OverclaimingBinArchive() {
    // The member head is read 8 bytes whole: the 6-byte member goes first.
    return WriteBinArchive(
        {{"HUGE.DAT", OverclaimingMember()}, {"RUN.DAT", RunOfOneByte('r', 300)}});
}

// The n-th string code yields n bytes, so 300 codes give 1 + 2 + ... + 300 = 45150. The sum is
// taken in 64 bits because 92682 codes would already pass the 32-bit size field.
Bytes RunOfOneByte(uint8_t byte, uint32_t codes, bool acpForm) {
    const uint64_t size = uint64_t(codes) * (codes + 1) / 2;
    if (codes == 0 || size > 0xFFFFFFFFu)
        throw std::invalid_argument("a run of 1 to 92681 codes");
    LzwCodeWriter writer(uint32_t(size), acpForm);
    uint32_t width = 9;
    writer.Code(byte, width);
    for (uint32_t code = 259; code < 259 + codes - 1; ++code) {
        // Codes up to 511 fit nine bits; before 512 goes out, 257 is written at the old width and
        // the width becomes 10. A reader must meet 257 before the wider code.
        while (code >> width) {
            writer.Code(257, width);
            ++width;
        }
        writer.Code(code, width);
    }
    // 258 still has the width reached so far, but the 256 after it is back at nine bits.
    writer.Code(258, width).Code(256, 9);
    return writer.Finish();
}

} // namespace quorlend::testing
