#include "payload/LzwDecoder.h"

#include "payload/DiffToBmp.h"
#include "payload/LzwBound.h"

#include <cstring>

namespace quorlend {

Result LzwDecoder::Load(const ArchiveFile& file, uint32_t position, uint32_t compressedSize,
                        MemberProblem* problem) {
    hasHeader_ = false;
    compressed_.Release();
    dictionary_.Release();
    decodeStack_.Release();
    if (!compressed_.Allocate(compressedSize) || !dictionary_.Acquire() || !decodeStack_.Acquire())
        return ReportProblem(problem, MemberProblem::NoMemory, ResultNoMemory);
    // The dictionary needs no clearing, new or kept: an entry not defined in
    // this run is read as prefix 0, suffix 0 without being looked at
    // (LzwExpander keeps track).
    Result result = file.ReadAt(position, compressed_.data(), compressedSize);
    if (result != ResultOk)
        return ReportProblem(problem, ReadProblem(file, position, compressedSize), result);

    // The dictionary area holds the entries, then their last bytes.
    uint8_t* dictionary = dictionary_.data();
    LzwWorkAreas areas{static_cast<LzwEntry*>(static_cast<void*>(dictionary)),
                       dictionary + LzwEntriesBytes, LzwDictionaryEntries, decodeStack_.data(),
                       LzwWorkAreaSize};
    // Without a whole header nothing is decoded (Expand refuses the member).
    hasHeader_ = ParseLzwHeader(compressed_.data(), compressedSize, header_);
    uint32_t first = hasHeader_ ? header_.size : compressedSize;
    expander_.Start(areas, compressed_.data(), first, compressedSize, nullptr);
    return ResultOk;
}

uint8_t* LzwDecoder::Expand(MovableBlock& output, uint32_t& size, MemberProblem* problem) {
    uint32_t cap = size;
    size = 0;
    output.Free();
    if (!hasHeader_) {
        ReportProblem(problem,
                      compressed_.size() == 0 ? MemberProblem::Empty
                                              : MemberProblem::DamagedLzwStream,
                      ResultUnknownFormat);
        return nullptr;
    }
    // Refused before the block is allocated: a damaged size can ask for 4 GiB.
    const uint32_t decodedSize = header_.declaredSize;
    if (!LzwCodesCanProduce(compressed_.size(), header_.size, decodedSize)) {
        ReportProblem(problem, MemberProblem::ClaimsTooMuch, ResultUnknownFormat);
        return nullptr;
    }
    uint32_t n = decodedSize < cap ? decodedSize : cap;
    if (n == 0) {
        ReportProblem(problem, MemberProblem::Empty, ResultUnknownFormat);
        return nullptr;
    }
    // Not cleared: the expander writes every byte, zeros after the decoded ones.
    uint8_t* bytes = output.Allocate(n, false) ? output.Lock() : nullptr;
    if (!bytes) {
        output.Free();
        ReportProblem(problem, MemberProblem::NoMemory, ResultUnknownFormat);
        return nullptr;
    }
    expander_.Run(bytes, n);
    size = n;
    return bytes;
}

platform::MemoryHandle LzwDecoder::Decode(uint32_t outputCap, const DecodingContext& context,
                                          MemberProblem* problem) {
    // A mask asked for describes this member's picture, or stays empty.
    if (context.paintMask)
        context.paintMask->Clear();
    MovableBlock result;
    uint32_t size = outputCap;
    uint8_t* bytes = Expand(result, size, problem);
    if (!bytes)
        return nullptr;
    if (IsDiffImage(bytes, size)) {
        platform::MemoryHandle bmp = nullptr;
        if (ConvertDiffToBmp(bytes, size, context.backgroundColor, &bmp, context.paintMask))
            result.Adopt(bmp); // frees the decoded block
    }
    result.UnlockFully();
    return result.TakeHandle();
}

Result DecodeMember(const ArchiveFile& file, uint32_t position, uint32_t compressedSize,
                    platform::MemoryHandle* outputHandle, uint32_t outputCap,
                    const DecodingContext& context, MemberProblem* problem) {
    LzwDecoder decoder;
    Result result = decoder.Load(file, position, compressedSize, problem);
    if (result != ResultOk)
        return result;
    platform::MemoryHandle handle = decoder.Decode(outputCap, context, problem);
    *outputHandle = handle;
    return handle ? ResultOk : ResultUnknownFormat;
}

} // namespace quorlend
