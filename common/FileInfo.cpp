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
    std::memset(&record, 0, sizeof record);
    std::memcpy(record.method, info.method, sizeof record.method);
    record.position = info.position;
    record.compsize = info.compsize;
    record.filesize = info.filesize;
    record.timestamp = info.timestamp;
    std::memcpy(record.path, info.path, sizeof record.path);
    std::memcpy(record.filename, info.filename, sizeof record.filename);
    record.crc = info.crc;
}

} // namespace quorlend
