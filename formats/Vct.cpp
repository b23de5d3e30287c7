#include "formats/Vct.h"

#include "common/ByteOrder.h"
#include "formats/LzwMember.h"
#include "payload/LzwFormat.h"
#include "payload/LzwHeader.h"

namespace quorlend {
namespace {

// The decoded size a member's head declares: the first four bytes, or after
// "acp" and a zero byte the big-endian size behind them. The head is read as
// far as the file holds it (the probe saw offset inside the file); a member
// that starts fewer than 4 bytes before the end, or an "acp" head the file
// ends in, declares nothing (0). ResultReadError when the read fails.
Result ReadDeclaredSize(const ArchiveFile& file, uint32_t archiveSize, uint32_t offset,
                        uint32_t& declaredSize) {
    uint8_t head[LzwAcpHeaderSize];
    uint32_t remaining = archiveSize - offset;
    uint32_t headBytes = remaining < LzwAcpHeaderSize ? remaining : LzwAcpHeaderSize;
    declaredSize = 0;
    if (headBytes < LzwPlainHeaderSize)
        return ResultOk;
    if (file.ReadAt(offset, head, headBytes) != ResultOk)
        return ResultReadError;
    LzwHeader header;
    if (ParseLzwHeader(head, headBytes, header))
        declaredSize = header.declaredSize;
    return ResultOk;
}

} // namespace

void BuildVctName(char* filename, const uint8_t* record) {
    uint32_t length = 0;
    for (uint32_t i = 0; i < VctNameSize && record[i] != ' ' && record[i] != 0; ++i)
        filename[length++] = char(record[i]);
    const uint8_t* extension = record + VctNameSize;
    uint32_t extensionLength = 0;
    while (extensionLength < VctExtensionSize && extension[extensionLength] != '_' &&
           extension[extensionLength] != 0)
        ++extensionLength;
    if (extensionLength > 0 && extension[0] != '.')
        filename[length++] = '.';
    for (uint32_t i = 0; i < extensionLength; ++i)
        filename[length++] = char(extension[i]);
    filename[length] = '\0';
}

Result ProbeVct(const char* path, uint32_t* count) {
    return ProbeByPath(path, ProbeVct, count);
}

Result ProbeVct(FileWindow& window, uint32_t* count) {
    const uint32_t fileSize = window.fileSize();
    const uint8_t* items = window.Bytes(0, 1);
    if (!items)
        return ResultReadError;
    uint32_t d = 3 * uint32_t(*items) + 1;
    const uint8_t* field = window.Bytes(d, 4);
    if (!field)
        return ResultReadError;
    uint32_t members = LoadLe32(field);
    if (members == 0)
        return ResultUnknownFormat;
    // Records run out of file bytes within fileSize / 32, so d cannot wrap.
    d += 4;
    for (uint32_t i = 0; i < members; ++i, d += VctRecordSize) {
        const uint8_t* record = window.Bytes(d, VctRecordSize);
        if (!record)
            return ResultReadError;
        uint32_t offset = LoadLe32(record + 24);
        uint32_t size = LoadLe32(record + 28);
        if (offset >= fileSize || size > fileSize - offset)
            return ResultUnknownFormat;
    }
    if (count)
        *count = members;
    return ResultOk;
}

Result IndexVct(const ArchiveFile& file, uint32_t archiveSize, uint32_t count,
                ArchiveEntry* entries, KindStateSpace& /*state*/) {
    uint8_t items = 0;
    if (file.ReadAt(0, &items, 1) != ResultOk)
        return ResultReadError;
    // The probe saw count records inside the file, so d does not wrap.
    uint32_t d = 3 * uint32_t(items) + 5;
    if (file.SeekTo(d) != ResultOk)
        return ResultReadError;
    for (uint32_t k = 0; k < count; ++k, d += VctRecordSize) {
        uint8_t record[VctRecordSize];
        if (file.ReadAt(d, record, VctRecordSize) != ResultOk)
            return ResultReadError;
        uint32_t offset = LoadLe32(record + 24);
        uint32_t size = LoadLe32(record + 28);

        uint32_t declaredSize = 0;
        if (ReadDeclaredSize(file, archiveSize, offset, declaredSize) != ResultOk)
            return ResultReadError;
        // A damaged member (one that declares nothing, or more than its codes
        // can produce) decodes to nothing: it is listed as empty and fails
        // only its own extraction. A file that cannot be read fails the listing.
        uint32_t filesize = 0;
        if (DeliveredLzwSize(file, offset, size, declaredSize, filesize) == ResultReadError)
            return ResultReadError;

        ArchiveEntry& entry = entries[k];
        entry.info = MakeMemberRecord(offset, size, filesize);
        BuildVctName(entry.info.filename, record);
    }
    return ResultOk;
}

} // namespace quorlend
