#include "formats/Smssm.h"

#include "common/BmpFile.h"
#include "common/ByteOrder.h"
#include "common/Check.h"
#include "common/ScratchMemory.h"
#include "formats/MemberName.h"
#include "smssm/SmssmComposition.h"
#include "smssm/SmssmPictureHeader.h"

#include <cstring>

namespace quorlend {
namespace {

constexpr char Signature[9] = {'S', 'M', 'S', 'S', 'M', ' ', 'P', 'I', 'C'};
constexpr uint32_t ArchiveHeaderSize = 16;
constexpr uint32_t TableEnd = 0xFFFFFFFF;

// Only a differenceFlag of exactly 1 links a base; reference number r names
// picture r - 1, and 0 names none.
int32_t BaseIndexOf(const uint8_t* pictureHeader, uint16_t referenceNumber) {
    if (pictureHeader[1] != 1)
        return -1;
    return int32_t(referenceNumber) - 1;
}

// Counts the pictures from entryIndex down to the one without a base. A chain
// of distinct pictures is at most entryCount long, so a chain that needs
// another step after entryCount pictures has come back to one of them.
Result MeasureChain(const int32_t* bases, uint32_t entryCount, uint32_t entryIndex, uint32_t& depth,
                    MemberProblem* problem) {
    if (entryIndex >= entryCount)
        return ReportProblem(problem, MemberProblem::BaseMissing, ResultUnknownFormat);
    uint32_t pictures = 0;
    uint32_t index = entryIndex;
    for (;;) {
        ++pictures;
        const int32_t base = bases[index];
        if (base == -1)
            break;
        if (base < 0 || uint32_t(base) >= entryCount)
            return ReportProblem(problem, MemberProblem::BaseMissing, ResultUnknownFormat);
        if (pictures == entryCount)
            return ReportProblem(problem, MemberProblem::BaseChainLoop, ResultUnknownFormat);
        index = uint32_t(base);
    }
    depth = pictures;
    return ResultOk;
}

// Whether a picture is drawn on entry entryIndex: only then is it worth
// keeping.
bool IsBaseOfAnother(const int32_t* bases, uint32_t entryCount, uint32_t entryIndex) {
    for (uint32_t i = 0; i < entryCount; ++i)
        if (bases[i] >= 0 && uint32_t(bases[i]) == entryIndex)
            return true;
    return false;
}

void FillEntry(ArchiveEntry& entry, int32_t& base, uint32_t offset, uint32_t compsize,
               const uint8_t* pictureHeader, uint16_t referenceNumber) {
    const SmssmPictureHeader header = ReadSmssmPictureHeader(pictureHeader);
    base = BaseIndexOf(pictureHeader, referenceNumber);
    entry.info = MakeMemberRecord(offset, compsize, BmpFileSize(header.width, header.height, 24));
    FormatOffsetName(entry.info.filename, offset, ".BMP");
}

} // namespace

bool SmssmIndexState::Bytes(uint32_t count, uint32_t* bytes) {
    constexpr uint32_t stateSize = sizeof(SmssmIndexState);
    if (count > (0xFFFFFFFFu - stateSize) / sizeof(int32_t))
        return false;
    *bytes = stateSize + count * uint32_t(sizeof(int32_t));
    return true;
}

SmssmIndexState::SmssmIndexState(uint32_t count) : count_(count) {
    for (uint32_t i = 0; i < count; ++i)
        bases()[i] = -1;
}

int32_t SmssmBaseOf(const KindState* state, uint32_t entryIndex) {
    const auto* smssm = static_cast<const SmssmIndexState*>(state);
    QUORLEND_CHECK(smssm != nullptr && entryIndex < smssm->count());
    return smssm->bases()[entryIndex];
}

Result ProbeSmssm(const char* path, uint32_t* count) {
    return ProbeByPath(path, ProbeSmssm, count);
}

Result ProbeSmssm(FileWindow& window, uint32_t* count) {
    const uint32_t fileSize = window.fileSize();
    const uint8_t* header = window.Bytes(0, ArchiveHeaderSize);
    if (!header)
        return ResultReadError;
    if (std::memcmp(header, Signature, sizeof Signature) != 0)
        return ResultUnknownFormat;

    // Every value read moves 4 bytes on, and a value past the end is not
    // there, so the scan ends within fileSize / 4 values (and p cannot wrap).
    uint32_t pictures = 0;
    uint32_t p = ArchiveHeaderSize;
    for (;;) {
        const uint8_t* field = window.Bytes(p, 4);
        if (!field)
            return ResultReadError;
        p += 4;
        const uint32_t value = LoadLe32(field);
        if (value > fileSize)
            return ResultUnknownFormat;
        if (value < fileSize) {
            ++pictures;
            continue;
        }
        field = window.Bytes(p, 4);
        if (!field)
            return ResultReadError;
        if (LoadLe32(field) != TableEnd)
            return ResultUnknownFormat;
        if (count)
            *count = pictures;
        return ResultOk;
    }
}

Result IndexSmssm(const ArchiveFile& file, uint32_t archiveSize, uint32_t count,
                  ArchiveEntry* entries, KindStateSpace& state) {
    int32_t* bases = state.Make<SmssmIndexState>(count)->bases();
    // count came from the probe of this file: fewer than fileSize / 4
    // offsets, so 4 * count + 24 and 2 * count do not wrap.
    ScratchBlock references;
    if (!references.Allocate(2 * count))
        return ResultNoMemory;
    const uint8_t* refs = references.data();
    if (file.ReadAt(4 * count + 24, references.data(), 2 * count) != ResultOk)
        return ResultReadError;

    uint8_t field[4];
    if (file.ReadAt(ArchiveHeaderSize, field, 4) != ResultOk)
        return ResultReadError;
    uint32_t offset = LoadLe32(field);
    uint8_t header[SmssmPictureHeaderSize];
    if (file.ReadAt(offset, header, SmssmPictureHeaderSize) != ResultOk)
        return ResultReadError;
    // No picture: the header at the file's end cannot be read; should the
    // file have changed since the probe, there is still nothing to fill.
    if (count == 0)
        return ResultReadError;

    // Each entry needs the next picture's offset for its stored size, so
    // entry i - 1 is filled once picture i has been read.
    for (uint32_t i = 1; i < count; ++i) {
        if (file.ReadAt(ArchiveHeaderSize + 4 * i, field, 4) != ResultOk)
            return ResultReadError;
        const uint32_t next = LoadLe32(field);
        uint8_t nextHeader[SmssmPictureHeaderSize];
        if (file.ReadAt(next, nextHeader, SmssmPictureHeaderSize) != ResultOk)
            return ResultReadError;
        FillEntry(entries[i - 1], bases[i - 1], offset, next - offset, header,
                  LoadLe16(refs + 2 * (i - 1)));
        offset = next;
        std::memcpy(header, nextHeader, sizeof header);
    }
    FillEntry(entries[count - 1], bases[count - 1], offset, archiveSize - offset, header,
              LoadLe16(refs + 2 * (count - 1)));
    return ResultOk;
}

Result ComposeSmssmEntry(uint8_t* bmpFile, uint32_t bmpLength, uint32_t entryIndex,
                         const ArchiveEntry* entries, const int32_t* bases, uint32_t entryCount,
                         const ArchiveFile& archiveFile, SmssmChainKeep* keep,
                         MemberProblem* problem) {
    if (bmpLength < BmpHeaderSize) // a wrapped filesize: no room for the header
        return ReportProblem(problem, MemberProblem::TooLarge, ResultUnknownFormat);
    uint32_t depth = 0;
    Result result = MeasureChain(bases, entryCount, entryIndex, depth, problem);
    if (result != ResultOk)
        return result;

    // The chain, full picture first. depth <= entryCount, and a table of
    // entryCount entries fits 32 bits, so depth stored pictures do too. A
    // kept picture on the chain (at most once: the chain has no loop) saves
    // the levels up to it.
    ScratchBlock chainBlock;
    if (!chainBlock.Allocate(depth * uint32_t(sizeof(SmssmStoredPicture))))
        return ReportProblem(problem, MemberProblem::NoMemory, ResultNoMemory);
    auto* chain = static_cast<SmssmStoredPicture*>(static_cast<void*>(chainBlock.data()));
    uint32_t keptLevels = 0;
    uint32_t index = entryIndex;
    for (uint32_t level = depth; level > 0; --level) {
        chain[level - 1] = {entries[index].info.position, entries[index].info.compsize};
        if (keep && keep->Holds(index, bmpLength) && keptLevels == 0)
            keptLevels = level;
        index = uint32_t(bases[index]); // the last step reads -1, unused
    }
    const uint32_t statedSize = entries[entryIndex].info.filesize;
    const bool isBase = keep && IsBaseOfAnother(bases, entryCount, entryIndex);

    if (keptLevels == 0) {
        result = ComposeSmssmPicture(bmpFile, bmpLength, statedSize, chain, 0, depth, archiveFile,
                                     problem);
        if (result == ResultOk && isBase)
            keep->Keep(entryIndex, bmpFile, bmpLength);
        return result;
    }
    if (!isBase) {
        // The kept picture stays for the chain's other pictures.
        std::memcpy(bmpFile, keep->bytes(), bmpLength);
        return ComposeSmssmPicture(bmpFile, bmpLength, statedSize, chain, keptLevels, depth,
                                   archiveFile, problem);
    }
    // The member becomes the kept picture: composed on in place, then copied.
    result = ComposeSmssmPicture(keep->bytes(), keep->length(), statedSize, chain, keptLevels,
                                 depth, archiveFile, problem);
    if (result != ResultOk) {
        keep->Forget();
        return result;
    }
    keep->Relabel(entryIndex);
    std::memcpy(bmpFile, keep->bytes(), bmpLength);
    return ResultOk;
}

Result ClassifySmssmMember(const ArchiveFile& /*file*/, const ArchiveEntry& /*entry*/,
                           MemberType& type) {
    type = MemberType::Picture;
    return ResultOk;
}

Result ComposeSmssmMember(const MemberSource& source, MovableBlock& block) {
    auto* state = static_cast<SmssmIndexState*>(source.state);
    QUORLEND_CHECK(state != nullptr && state->count() == source.entryCount);
    Result result = MakeListedSizeBlock(source, block);
    if (result != ResultOk)
        return result;
    return ComposeSmssmEntry(block.bytes(), block.size(), source.entryIndex, source.entries,
                             state->bases(), source.entryCount, source.file, &state->chainKeep(),
                             &source.problem);
}

} // namespace quorlend
