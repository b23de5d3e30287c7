#include "formats/MemberType.h"

#include "common/ByteOrder.h"
#include "payload/DiffToBmp.h"
#include "payload/LzwFormat.h"
#include "payload/LzwPeek.h"

#include <cstring>

namespace quorlend {
namespace {

constexpr uint32_t SniffBytes = 32;

// Text has no control characters but tab, line breaks and the page break;
// bytes from 0x80 up are code page 932's and pass.
bool LooksLikeText(const uint8_t* bytes, uint32_t size) {
    if (size == 0)
        return false;
    for (uint32_t i = 0; i < size; ++i) {
        const uint8_t c = bytes[i];
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f')
            return false;
        if (c == 0x7F)
            return false;
    }
    return true;
}

} // namespace

const char* MemberTypeName(MemberType type) {
    switch (type) {
    case MemberType::Picture:
        return "picture";
    case MemberType::DiffSprite:
        return "DIFF sprite";
    case MemberType::Bmp:
        return "BMP";
    case MemberType::Wav:
        return "WAV";
    case MemberType::Text:
        return "text";
    case MemberType::Data:
        break;
    }
    return "data";
}

MemberType ClassifyPlainBytes(const uint8_t* bytes, uint32_t size) {
    if (size >= 14 && bytes[0] == 'B' && bytes[1] == 'M')
        return MemberType::Bmp;
    if (size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0)
        return MemberType::Wav;
    return LooksLikeText(bytes, size < SniffBytes ? size : SniffBytes) ? MemberType::Text
                                                                       : MemberType::Data;
}

Result ClassifyMember(const ArchiveFile& file, const ArchiveEntry& entry, MemberType& type) {
    const FileInfo& info = entry.info;
    uint8_t first[SniffBytes] = {};
    switch (entry.kind) {
    case ArchiveKind::Smssm:
        type = MemberType::Picture;
        return ResultOk;
    case ArchiveKind::Vaf: {
        const uint32_t size = info.filesize < SniffBytes ? info.filesize : SniffBytes;
        if (size != 0 && file.ReadAt(info.position, first, size) != ResultOk)
            return ResultReadError;
        type = ClassifyPlainBytes(first, size);
        return ResultOk;
    }
    case ArchiveKind::Bin:
    case ArchiveKind::Vct:
    case ArchiveKind::Count:
        break;
    }
    static_assert(SniffBytes <= LzwPeekMaxBytes, "the peek gives what is sniffed");
    // Extraction converts a DIFF image by the size the member declares, as
    // the listing does; a head that cannot be read declares nothing.
    uint8_t head[LzwAcpHeaderSize] = {};
    uint32_t declared = 0;
    if (file.ReadAt(info.position, head, LzwPlainHeaderSize) == ResultOk) {
        declared = LoadLe32(head);
        if (declared == AcpFormTag)
            declared = file.ReadAt(info.position, head, LzwAcpHeaderSize) == ResultOk
                           ? LoadBe32(head + 4)
                           : 0;
    }
    uint32_t decoded = 0;
    Result result = PeekMember(file, info.position, info.compsize, SniffBytes, first, decoded);
    if (result == ResultReadError)
        return result;
    if (result != ResultOk)
        type = MemberType::Data; // nothing decodes
    else if (IsDiffImage(first, declared))
        type = MemberType::DiffSprite;
    else
        type = ClassifyPlainBytes(first, decoded);
    return ResultOk;
}

} // namespace quorlend
