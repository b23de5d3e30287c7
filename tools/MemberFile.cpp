/*
 * Prepares one member's bytes and file extension for writing, either as extracted or converted to
 * PNG. Converted bytes lie in made and all others in delivered; data() and size() choose by
 * whether made is empty, so the two must agree.
 */
#include "tools/MemberFile.h"

#include "tools/PictureOutput.h"

namespace quorlend::tool {

const uint8_t* MemberFile::data() {
    if (!made.empty())
        return made.data();
    return delivered.bytes() ? delivered.bytes() : delivered.Lock();
}

uint32_t MemberFile::size() const {
    return made.empty() ? delivered.size() : uint32_t(made.size());
}

Result MakeMemberFile(Archive& archive, uint32_t entryIndex, MemberType type,
                      const DecodingContext& context, const PictureChoice& pictures,
                      MemberFile& file) {
    bool converted = false;
    Result result = pictures.png
                        ? ExtractAsPng(archive, entryIndex, type, context, pictures.transparentDiff,
                                       file.delivered, file.made, converted, &file.notConverted)
                        : archive.Extract(entryIndex, context, file.delivered);
    if (result != ResultOk)
        return result;
    if (converted) {
        file.extension = ".png";
        file.replaced = ".bmp";
        return ResultOk;
    }
    // Bytes left in made would be taken in place of the delivered ones.
    file.made.clear();
    // Locking now lets a failure be returned as a result; an empty member has nothing to lock.
    if (file.delivered.size() != 0 && !file.delivered.Lock())
        return ResultNoMemory;
    file.extension = IsConvertedPicture(type) ? ".bmp" : "";
    return ResultOk;
}

} // namespace quorlend::tool
