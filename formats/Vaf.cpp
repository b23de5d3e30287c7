/*
 * Recognises, lists and extracts members of a format that has no signature, so the probe rests
 * entirely on the table being consistent. ProbeVaf walks the pairs until one member ends exactly
 * at the end of the file, and the number of pairs walked is the count. IndexVaf reads that many
 * pairs again without repeating the range checks, so it needs the count of a successful probe of
 * the same file. Classifying and copying then work from the position and size recorded in each
 * entry.
 */
#include "formats/Vaf.h"

#include "common/ByteOrder.h"
#include "formats/MemberName.h"

#include <cstring>

namespace quorlend {

Result ProbeVaf(const char* path, uint32_t* count) {
    return ProbeByPath(path, ProbeVaf, count);
}

Result ProbeVaf(FileWindow& window, uint32_t* count) {
    const uint32_t fileSize = window.fileSize();

    // p is the table position after each field; it grows by 8 per pair and
    // must stay below the file size, so the scan ends within fileSize / 8 pairs.
    uint32_t members = 0;
    uint32_t p = 0;
    for (;;) {
        const uint8_t* field = window.Bytes(p, 4);
        if (!field)
            return ResultReadError;
        uint32_t offset = LoadLe32(field);
        // An offset equal to the file size is refused as well. That keeps fileSize - offset at 1
        // or more below, so the subtraction cannot wrap and an empty member cannot close the
        // table.
        if (offset >= fileSize)
            return ResultUnknownFormat;
        p += 4;
        if (p >= fileSize)
            return ResultUnknownFormat;
        field = window.Bytes(p, 4);
        if (!field)
            return ResultReadError;
        uint32_t size = LoadLe32(field);
        if (size >= fileSize)
            return ResultUnknownFormat;
        if (size > fileSize - offset) // offset + size > fileSize, without wrapping
            return ResultUnknownFormat;
        p += 4;
        if (p >= fileSize)
            return ResultUnknownFormat;
        ++members;
        // In a file of 116 bytes, the pairs (16, 40) and (56, 60) end at 56 and at 116, so the
        // second closes the table and the count is 2.
        if (size == fileSize - offset) {
            if (count)
                *count = members;
            return ResultOk;
        }
    }
}

Result IndexVaf(const ArchiveFile& file, uint32_t /*archiveSize*/, uint32_t count,
                ArchiveEntry* entries, KindStateSpace& /*state*/) {
    for (uint32_t k = 0; k < count; ++k) {
        uint8_t pair[8];
        if (file.ReadAt(8 * k, pair, 8) != ResultOk)
            return ResultReadError;
        uint32_t offset = LoadLe32(pair);
        uint32_t size = LoadLe32(pair + 4);
        // The signature is read whatever the member's size: a short member
        // is named by the bytes that follow it.
        uint8_t signature[4];
        if (file.ReadAt(offset, signature, 4) != ResultOk)
            return ResultReadError;

        ArchiveEntry& entry = entries[k];
        // The stored and the delivered size are the same, since members are not packed.
        entry.info = MakeMemberRecord(offset, size, size);
        const char* extension = "";
        if (std::memcmp(signature, "RIFF", 4) == 0)
            extension = ".WAV";
        else if (std::memcmp(signature, "BM", 2) == 0)
            extension = ".BMP";
        FormatOffsetName(entry.info.filename, offset, extension);
    }
    return ResultOk;
}

Result ClassifyVafMember(const ArchiveFile& file, const ArchiveEntry& entry, MemberType& type) {
    const FileInfo& info = entry.info;
    uint8_t first[MemberSniffBytes] = {};
    // A short member is read only up to its own end, so the bytes of whatever follows it do not
    // affect its type. An empty member is classified without a read.
    const uint32_t size = info.filesize < MemberSniffBytes ? info.filesize : MemberSniffBytes;
    if (size != 0 && file.ReadAt(info.position, first, size) != ResultOk)
        return ResultReadError;
    type = ClassifyPlainBytes(first, size);
    return ResultOk;
}

Result CopyVafMember(const MemberSource& source, MovableBlock& block) {
    const FileInfo& info = source.info();
    Result result = MakeListedSizeBlock(source, block);
    if (result != ResultOk)
        return result;
    result = source.file.ReadAt(info.position, block.bytes(), info.filesize);
    if (result != ResultOk)
        source.problem = ReadProblem(source.file, info.position, info.filesize);
    return result;
}

} // namespace quorlend
