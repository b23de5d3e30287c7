#include "tools/kit/PictureOutput.h"

#include "common/ByteOrder.h"
#include "tools/kit/BmpPixels.h"
#include "tools/kit/PngFile.h"

#include <new>

namespace quorlend::tool {
namespace {

constexpr uint32_t BiBitfields = 3;
constexpr uint32_t BiAlphaBitfields = 6;

// A BMP file's pixels have alpha only when its header gives an alpha mask,
// which takes bit fields. The reader also keeps the fourth byte of 32-bit
// pixels without them (unless it is 0 all through), but there that byte is
// unused: the colours are the first three bytes, as other readers and the
// picture's own host take them.
bool DeclaresAlpha(const uint8_t* bytes, uint32_t size) {
    if (size < 34 || LoadLe32(bytes + 14) < 40)
        return false; // the 12-byte header has no compression field
    const uint32_t compression = LoadLe32(bytes + 30);
    return compression == BiBitfields || compression == BiAlphaBitfields;
}

void DropAlpha(Pixels& pixels) {
    const size_t count = size_t(pixels.width) * pixels.height;
    uint8_t* data = pixels.data.data();
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < 3; ++c)
            data[i * 3 + c] = data[i * 4 + c];
    pixels.data.resize(count * 3);
    pixels.channels = 3;
}

// RGB pixels with the mask as their alpha: 0 where no copy painted.
bool AddMaskAsAlpha(Pixels& pixels, const DiffPaintMask& mask) {
    const size_t count = size_t(pixels.width) * pixels.height;
    std::vector<uint8_t> rgba;
    try {
        rgba.resize(count * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const uint8_t* rgb = pixels.data.data();
    const uint8_t* alpha = mask.data();
    for (size_t i = 0; i < count; ++i) {
        rgba[i * 4] = rgb[i * 3];
        rgba[i * 4 + 1] = rgb[i * 3 + 1];
        rgba[i * 4 + 2] = rgb[i * 3 + 2];
        rgba[i * 4 + 3] = alpha[i];
    }
    pixels.data.swap(rgba);
    pixels.channels = 4;
    return true;
}

} // namespace

Result ConvertToPng(const uint8_t* bytes, uint32_t size, MemberType type,
                    const DiffPaintMask* paintMask, bool transparentDiff, std::vector<uint8_t>& png,
                    bool& converted, std::string* notConverted) {
    converted = false;
    png.clear();
    if (!MayBecomePng(type))
        return ResultOk;
    Pixels pixels;
    std::string why;
    switch (ReadBmpPixels(bytes, size, pixels, why)) {
    case BmpRead::Ok:
        break;
    case BmpRead::Refused: // left as it is
        if (notConverted)
            *notConverted = why;
        return ResultOk;
    case BmpRead::NoMemory:
        return ResultNoMemory;
    }
    if (pixels.channels == 4 && !DeclaresAlpha(bytes, size))
        DropAlpha(pixels);
    if (type == MemberType::DiffSprite && transparentDiff) {
        // The module's DIFF pictures have no alpha of their own. A mask of
        // another size would be another picture's.
        if (!paintMask || pixels.channels != 3 || paintMask->width() != pixels.width ||
            paintMask->height() != pixels.height) {
            if (notConverted)
                *notConverted = "its record of painted pixels is of another size";
            return ResultOk;
        }
        if (!AddMaskAsAlpha(pixels, *paintMask))
            return ResultNoMemory;
    }
    switch (EncodePng(pixels, png)) {
    case PngResult::Ok:
        converted = true;
        return ResultOk;
    case PngResult::NoMemory:
        return ResultNoMemory;
    case PngResult::BadPixels:
    case PngResult::Failed:
        break;
    }
    return ResultWriteError;
}

Result ExtractAsPng(Archive& archive, uint32_t entryIndex, MemberType type,
                    const DecodingContext& context, bool transparentDiff, MovableBlock& member,
                    std::vector<uint8_t>& png, bool& converted, MemberProblem* problem,
                    std::string* notConverted) {
    converted = false;
    png.clear();
    DiffPaintMask paintMask;
    const bool wantsMask = type == MemberType::DiffSprite && transparentDiff;
    Result result = wantsMask ? archive.Extract(entryIndex, context, member, paintMask, problem)
                              : archive.Extract(entryIndex, context, member, problem);
    if (result != ResultOk)
        return result;
    const uint32_t size = member.size();
    const uint8_t* bytes = size ? member.Lock() : nullptr;
    if (size && !bytes)
        return ResultOk; // no bytes to read as a picture; written as they are
    bool pictureConverted = false;
    std::string why;
    result = ConvertToPng(bytes, size, type, wantsMask ? &paintMask : nullptr, transparentDiff, png,
                          pictureConverted, &why);
    member.UnlockFully();
    if (result != ResultOk) {
        member.Free();
        png.clear();
        return ReportProblem(
            problem, result == ResultNoMemory ? MemberProblem::NoMemory : MemberProblem::None,
            result);
    }
    converted = pictureConverted;
    if (!converted && notConverted)
        *notConverted = why;
    return ResultOk;
}

} // namespace quorlend::tool
