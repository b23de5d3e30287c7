#pragma once
// LZW members that declare more decoded bytes than their codes can produce,
// the archives that once delivered them as gigabytes of zeros, and the long
// runs of one byte beside them that compress thousands to one and must still
// be delivered whole.
#include <cstdint>
#include <vector>

namespace quorlend::testing {

using Bytes = std::vector<uint8_t>;

// 6 stored bytes, plain form: FF FF FF 7F declares 2,147,483,647 bytes; 3C 00
// is the code 'x' (001111000) and 7 zero bits. 16 bits hold one 9-bit code,
// which produces 1 byte.
Bytes OverclaimingMember();

// The VCT archive of 1,220 bytes that holds it: n three-byte items (as many
// as make the file that size), two records, "NOTE.TXT" (a few hundred bytes
// of text) and "HUGE.DAT" (the member above).
Bytes OverclaimingVctArchive();

// A BIN archive of "HUGE.DAT", the member above, and "RUN.DAT", a run of
// 45,150 bytes.
Bytes OverclaimingBinArchive();

// A run of `codes` * (codes + 1) / 2 bytes of `byte`, as the greedy encoder
// writes it: the byte, then 259, 260, ... (each the previous string and its
// first byte), widened by 257 whenever a code needs another bit, then the
// end mark. Declares the run's size.
Bytes RunOfOneByte(uint8_t byte, uint32_t codes, bool acpForm = false);

} // namespace quorlend::testing
