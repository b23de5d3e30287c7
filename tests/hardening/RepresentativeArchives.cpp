#include "tests/hardening/RepresentativeArchives.h"

#include "tests/support/ArchiveWriters.h"

namespace quorlend::hardening {
namespace {

using testing::Bytes;

Bytes Text(const char* text) {
    return Bytes(text, text + std::char_traits<char>::length(text));
}

// A bitmap-looking member, a wave-looking member, an empty member (which can
// be listed but not extracted) and a plain one, last so the table ends.
RepresentativeArchive VafArchive() {
    return {"VAF", "voices.vaf",
            testing::WriteVafArchive({Text("BM-bitmap-bytes"), Text("RIFF....WAVEfmt "), Bytes{},
                                      Text("plain member")})};
}

} // namespace

std::vector<RepresentativeArchive> RepresentativeArchives() {
    return {VafArchive()};
}

RepresentativeArchive PreviousArchive() {
    return {"VAF", "previous.vaf", testing::WriteVafArchive({Text("the one member")})};
}

} // namespace quorlend::hardening
