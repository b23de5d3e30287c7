/*
 * Builds member records from a zeroed start and converts them to the host's form.
 */
#include "common/FileInfo.h"

#include <cstring>

namespace quorlend {

FileInfo MakeMemberRecord(uint32_t position, uint32_t compsize, uint32_t filesize) {
    FileInfo info;
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.method, MethodName, sizeof info.method);
    info.position = position;
    info.compsize = compsize;
    info.filesize = filesize;
    return info;
}

void ToHostRecord(const FileInfo& info, HostFileInfo& record) {
    // This clears the whole host record first, so the names must be copied after it.
    CopyRecordFields(info, record);
    std::memcpy(record.path, info.path, sizeof record.path);
    std::memcpy(record.filename, info.filename, sizeof record.filename);
}

} // namespace quorlend
