#pragma once
// The records shared by every layer: the host's member record in each of
// its forms. The layout lives here alone so that a 64-bit
// target (whose host record has pointer-sized position and size fields) can
// change it in one place.
#include <cstddef>
#include <cstdint>

namespace quorlend {

constexpr uint32_t FileInfoPathLength = 200;
constexpr uint32_t FileInfoNameLength = 200;

// The eight letters written, without a terminator, into every record's method.
constexpr char MethodName[8] = {'Q', 'u', 'o', 'r', 'l', 'e', 'n', 'd'};

// The member record as the module keeps it, and as the 32-bit module hands
// it to ANSI hosts: 428 bytes, packed, little-endian.
#pragma pack(push, 1)
struct FileInfo {
    uint8_t method[8];
    uint32_t position; // offset of the member's stored bytes in the archive
    uint32_t compsize; // stored bytes
    uint32_t filesize; // size of what GetFile delivers (the decoding cap)
    uint32_t timestamp;
    char path[FileInfoPathLength];
    char filename[FileInfoNameLength];
    uint32_t crc;
};

// The 64-bit module's record: the four numbers pointer-sized, the same
// values zero-extended, 4 bytes of zero padding at the end.
struct FileInfo64 {
    uint8_t method[8];
    uint64_t position;
    uint64_t compsize;
    uint64_t filesize;
    uint64_t timestamp;
    char path[FileInfoPathLength];
    char filename[FileInfoNameLength];
    uint32_t crc;
    uint32_t padding;
};

// The records of the wide-character entry points: path and filename as
// UTF-16 code units, in the 32-bit and the 64-bit module.
struct FileInfoW32 {
    uint8_t method[8];
    uint32_t position;
    uint32_t compsize;
    uint32_t filesize;
    uint32_t timestamp;
    uint16_t path[FileInfoPathLength];
    uint16_t filename[FileInfoNameLength];
    uint32_t crc;
};

struct FileInfoW64 {
    uint8_t method[8];
    uint64_t position;
    uint64_t compsize;
    uint64_t filesize;
    uint64_t timestamp;
    uint16_t path[FileInfoPathLength];
    uint16_t filename[FileInfoNameLength];
    uint32_t crc;
    uint32_t padding;
};
#pragma pack(pop)

static_assert(sizeof(FileInfo) == 428, "the host reads 428-byte member records");
static_assert(offsetof(FileInfo, position) == 8 && offsetof(FileInfo, compsize) == 12 &&
                  offsetof(FileInfo, filesize) == 16 && offsetof(FileInfo, timestamp) == 20 &&
                  offsetof(FileInfo, path) == 24 && offsetof(FileInfo, filename) == 224 &&
                  offsetof(FileInfo, crc) == 424,
              "FileInfo field offsets are fixed by the host interface");
static_assert(sizeof(FileInfo64) == 448, "64-bit hosts read 448-byte member records");
static_assert(offsetof(FileInfo64, position) == 8 && offsetof(FileInfo64, compsize) == 16 &&
                  offsetof(FileInfo64, filesize) == 24 && offsetof(FileInfo64, timestamp) == 32 &&
                  offsetof(FileInfo64, path) == 40 && offsetof(FileInfo64, filename) == 240 &&
                  offsetof(FileInfo64, crc) == 440 && offsetof(FileInfo64, padding) == 444,
              "FileInfo64 field offsets are fixed by the host interface");
static_assert(sizeof(FileInfoW32) == 828, "32-bit wide hosts read 828-byte member records");
static_assert(offsetof(FileInfoW32, position) == 8 && offsetof(FileInfoW32, timestamp) == 20 &&
                  offsetof(FileInfoW32, path) == 24 && offsetof(FileInfoW32, filename) == 424 &&
                  offsetof(FileInfoW32, crc) == 824,
              "FileInfoW32 field offsets are fixed by the host interface");
static_assert(sizeof(FileInfoW64) == 848, "64-bit wide hosts read 848-byte member records");
static_assert(offsetof(FileInfoW64, position) == 8 && offsetof(FileInfoW64, timestamp) == 32 &&
                  offsetof(FileInfoW64, path) == 40 && offsetof(FileInfoW64, filename) == 440 &&
                  offsetof(FileInfoW64, crc) == 840 && offsetof(FileInfoW64, padding) == 844,
              "FileInfoW64 field offsets are fixed by the host interface");

// The records this build hands to its hosts: the 64-bit ones in a 64-bit
// Windows module, the 32-bit ones elsewhere (the Linux build keeps the
// 32-bit module's interface).
#if defined(_WIN64)
using HostFileInfo = FileInfo64;
using HostFileInfoW = FileInfoW64;
#else
using HostFileInfo = FileInfo;
using HostFileInfoW = FileInfoW32;
#endif

// A record with method "Quorlend" and every other byte zero.
FileInfo MakeMemberRecord(uint32_t position, uint32_t compsize, uint32_t filesize);

// Any of the host's records with info's method, numbers (zero-extended where
// the record's fields are wider) and crc, and every other byte zero: the
// names are the caller's to write, as they are or converted.
template <typename Record> void CopyRecordFields(const FileInfo& info, Record& record) {
    static_assert(sizeof record.method == sizeof info.method, "one method field");
    record = Record{};
    for (uint32_t i = 0; i < sizeof info.method; ++i)
        record.method[i] = info.method[i];
    record.position = info.position;
    record.compsize = info.compsize;
    record.filesize = info.filesize;
    record.timestamp = info.timestamp;
    record.crc = info.crc;
}

// The host's record of a member: the same values, zero-extended where the
// host's fields are wider, and zero padding.
void ToHostRecord(const FileInfo& info, HostFileInfo& record);

} // namespace quorlend
