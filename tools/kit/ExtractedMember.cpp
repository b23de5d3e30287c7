/*
 * Turns one archive member into the bytes and the name ending its file is written with.
 * MakeExtractedMember fills an ExtractedMember from the module's delivery or from a PNG file made
 * of the picture, and the outcome is read through data() and size(). Both take made when it holds
 * bytes and delivered otherwise, so made has to be empty for a member written as it was delivered.
 */
#include "tools/kit/ExtractedMember.h"

#include "tools/kit/PictureOutput.h"

namespace quorlend::tool {

const uint8_t* ExtractedMember::data() {
    if (!made.empty())
        return made.data();
    return delivered.bytes() ? delivered.bytes() : delivered.Lock();
}

uint32_t ExtractedMember::size() const {
    return made.empty() ? delivered.size() : uint32_t(made.size());
}

FileEnding MemberFileEnding(MemberType type, bool pngFile) {
    if (pngFile)
        return {".png", ".bmp"};
    return {IsConvertedPicture(type) ? ".bmp" : "", ""};
}

Result MakeExtractedMember(Archive& archive, uint32_t entryIndex, MemberType type,
                           const DecodingContext& context, const PictureChoice& pictures,
                           ExtractedMember& file, MemberProblem* problem) {
    MemberProblem why = MemberProblem::None;
    bool converted = false;
    Result result =
        pictures.png ? ExtractAsPng(archive, entryIndex, type, context, pictures.transparentDiff,
                                    file.delivered, file.made, converted, &why, &file.notConverted)
                     : archive.Extract(entryIndex, context, file.delivered, &why);
    file.png = false;
    // Tested before the general failure, so that an empty member ends as a success with nothing in
    // either buffer.
    if (result != ResultOk && why == MemberProblem::Empty) {
        file.delivered.Free();
        file.made.clear();
        file.extension.clear();
        file.replaced.clear();
        return ResultOk; // nothing is wrong with it: there is nothing in it
    }
    if (result != ResultOk)
        return ReportProblem(problem, why, result);
    if (converted) {
        const FileEnding ending = MemberFileEnding(type, true);
        file.extension = ending.extension;
        file.replaced = ending.replaced;
        file.png = true;
        return ResultOk;
    }
    file.made.clear();
    // Locking here reports a lack of memory now, before data() could return null to a writer; a
    // block of size 0 needs no lock.
    if (file.delivered.size() != 0 && !file.delivered.Lock())
        return ReportProblem(problem, MemberProblem::NoMemory, ResultNoMemory);
    const FileEnding ending = MemberFileEnding(type, false);
    file.extension = ending.extension;
    file.replaced = ending.replaced;
    return ResultOk;
}

} // namespace quorlend::tool
