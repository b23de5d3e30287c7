/*
 * Builds the worked example's member from literal field values and holds the table of component 0
 * values it decodes to.
 */
#include "tests/support/SmssmWorkedExample.h"

#include "tests/support/ByteWriter.h"

namespace quorlend::testing {

Bytes SmssmWorkedExampleMember() {
    ByteWriter w;
    w.U8(0x00).U8(0x00).Le16(8).Le16(8).U8(1).U8(1); // full picture, 8x8, one block
    w.U8(0x30);                                      // component 0 Residual8, 1 and 2 Residual2
    w.U8(0xC8).U8(0x40).U8(0x80);                    // seeds 200, 64, 128
    // Indexed by 8 * row + column, so 18 is row 2, column 2. A cell left at 0 repeats its
    // predecessor's value.
    Bytes c0(64, 0);
    c0[7] = 3;     // (0,7)
    c0[18] = 1;    // (2,2)
    c0[27] = 10;   // root (3,3)
    c0[29] = 0xFF; // (3,5): -1
    c0[35] = 60;   // root (4,3)
    c0[54] = 50;   // (6,6)
    // 64 bytes at Residual8, then 16 for each Residual2 component; their zeros leave components 1
    // and 2 at their seeds.
    w.Bytes(c0).Fill(16, 0).Fill(16, 0);
    return w.bytes();
}

// 200 + 60 wraps to 4.
const uint8_t SmssmWorkedExampleComponent0[8][8] = {
    {211, 211, 211, 210, 200, 200, 200, 203}, {211, 211, 211, 210, 200, 200, 200, 200},
    {211, 211, 211, 210, 200, 200, 200, 200}, {210, 210, 210, 210, 200, 199, 199, 199},
    {4, 4, 4, 4, 200, 200, 200, 200},         {4, 4, 4, 4, 200, 200, 200, 200},
    {4, 4, 4, 4, 200, 200, 250, 250},         {4, 4, 4, 4, 200, 200, 250, 250},
};

} // namespace quorlend::testing
