#include "formats/Bin.h"

#include "common/ByteOrder.h"
#include "formats/LzwMember.h"
#include "payload/LzwHeader.h"

#include <cstring>

namespace quorlend {
namespace {

constexpr char BinSignature[8] = {'A', 'C', 'P', 'X', 'P', 'K', '0', '1'};

// The name ends at its zero byte; a field without one is cut at 32 characters.
void CopyBinName(char* filename, const uint8_t* field) {
    uint32_t length = 0;
    while (length < BinNameSize && field[length] != 0)
        ++length;
    std::memcpy(filename, field, length);
    filename[length] = '\0';
}

} // namespace

Result ProbeBin(const char* path, uint32_t* count) {
    return ProbeByPath(path, ProbeBin, count);
}

Result ProbeBin(FileWindow& window, uint32_t* count) {
    const uint32_t fileSize = window.fileSize();
    const uint8_t* head = window.Bytes(0, 8);
    if (!head)
        return ResultReadError;
    if (std::memcmp(head, BinSignature, 8) != 0)
        return ResultUnknownFormat;
    const uint8_t* field = window.Bytes(8, 4);
    if (!field)
        return ResultReadError;
    uint32_t members = LoadLe32(field);
    if (members == 0)
        return ResultUnknownFormat;
    // A count larger than the file can hold runs out of bytes within
    // fileSize / 40 records (so d cannot wrap).
    uint32_t d = BinDirectoryStart;
    for (uint32_t i = 0; i < members; ++i, d += BinRecordSize) {
        const uint8_t* record = window.Bytes(d, BinRecordSize);
        if (!record)
            return ResultReadError;
        uint32_t offset = LoadLe32(record + 32);
        uint32_t size = LoadLe32(record + 36);
        if (offset > fileSize || size > fileSize - offset)
            return ResultUnknownFormat;
    }
    if (count)
        *count = members;
    return ResultOk;
}

Result IndexBin(const ArchiveFile& file, uint32_t /*archiveSize*/, uint32_t count,
                ArchiveEntry* entries, KindStateSpace& /*state*/) {
    // The probe saw count records inside the file, so d does not wrap.
    uint32_t d = BinDirectoryStart;
    for (uint32_t k = 0; k < count; ++k, d += BinRecordSize) {
        uint8_t record[BinRecordSize];
        if (file.ReadAt(d, record, BinRecordSize) != ResultOk)
            return ResultReadError;
        uint32_t offset = LoadLe32(record + 32);
        uint32_t size = LoadLe32(record + 36);

        // The head is read whole whatever the member's size.
        uint8_t head[8];
        if (file.ReadAt(offset, head, 8) != ResultOk)
            return ResultReadError;
        // Both forms are listed with the size they declare. (Listing a plain
        // member by its stored size would cut its decoded bytes at that size,
        // since extraction never delivers more than the listing says.)
        LzwHeader header;
        ParseLzwHeader(head, sizeof head, header); // 8 bytes hold either form
        const uint32_t declaredSize = header.declaredSize;
        // A member that declares more than its codes can produce is listed
        // as empty (DeliveredLzwSize); one whose first bytes cannot be
        // decoded fails the whole listing.
        uint32_t filesize = 0;
        Result result = DeliveredLzwSize(file, offset, size, declaredSize, filesize);
        if (result != ResultOk)
            return result;

        ArchiveEntry& entry = entries[k];
        entry.info = MakeMemberRecord(offset, size, filesize);
        CopyBinName(entry.info.filename, record);
    }
    return ResultOk;
}

} // namespace quorlend
