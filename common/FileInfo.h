#pragma once
// The records shared by every layer: the host's member record, the cache's
// entry and the kind numbers. The layout lives here alone so that a 64-bit
// target (whose host record has pointer-sized position and size fields) can
// change it in one place.
#include <cstddef>
#include <cstdint>

namespace quorlend {

constexpr uint32_t FileInfoPathLength = 200;
constexpr uint32_t FileInfoNameLength = 200;

// The eight letters written, without a terminator, into every record's method.
constexpr char MethodName[8] = {'Q', 'u', 'o', 'r', 'l', 'e', 'n', 'd'};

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
#pragma pack(pop)
static_assert(sizeof(FileInfo) == 428, "the host reads 428-byte member records");
static_assert(offsetof(FileInfo, position) == 8 && offsetof(FileInfo, filename) == 224 &&
                  offsetof(FileInfo, crc) == 424,
              "FileInfo field offsets are fixed by the host interface");

enum class ArchiveKind : uint32_t { Smssm = 0, Vaf = 1, Bin = 2, Vct = 3, Count };

struct ArchiveEntry {
    ArchiveKind kind;
    int32_t baseIndex; // SMSSM: entry this picture is a difference to, or -1; others 0
    FileInfo info;
};

// A record with method "Quorlend" and every other byte zero.
FileInfo MakeMemberRecord(uint32_t position, uint32_t compsize, uint32_t filesize);

} // namespace quorlend
