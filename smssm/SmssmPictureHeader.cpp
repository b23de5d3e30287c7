/*
 * Turns the fixed 8-byte picture header into a struct, loading both 16-bit sizes low byte first;
 * the caller must supply all eight bytes.
 */
#include "smssm/SmssmPictureHeader.h"

#include "common/ByteOrder.h"

namespace quorlend {

SmssmPictureHeader ReadSmssmPictureHeader(const uint8_t* memberBytes) {
    SmssmPictureHeader header;
    // Byte 0 is not interpreted.
    header.differenceFlag = memberBytes[1];
    header.width = LoadLe16(memberBytes + 2);
    header.height = LoadLe16(memberBytes + 4);
    header.blocksAcross = memberBytes[6];
    header.blocksDown = memberBytes[7];
    return header;
}

} // namespace quorlend
