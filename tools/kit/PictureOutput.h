#pragma once
// Picture members as PNG files, for "extract --png": SMSSM pictures as RGB,
// DIFF sprites as RGBA with the background transparent (or RGB over the
// background colour), BMP members read by the BMP reader. Pixels are those of
// the BMP file the plug-in delivers, top row first.
#include "common/MemberProblem.h"
#include "common/MovableBlock.h"
#include "common/Result.h"
#include "formats/Archive.h"
#include "formats/MemberType.h"
#include "payload/DecodingContext.h"
#include "payload/DiffToBmp.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::tool {

// Extracts member entryIndex of archive (its type as Archive::Classify gives
// it) as the plug-in delivers it into member, and for a picture the PNG file
// into png. converted is true when png holds the file to write; false (with
// ResultOk) when the member is no picture or its bytes are no BMP file the
// reader can read: then the member's own bytes are the file to write. On any
// other result nothing is written and member is empty. notConverted, when
// given, receives why a picture is left as it is (nothing for other
// members). transparentDiff makes a DIFF sprite's pixels that no copy
// painted transparent (alpha 0, all others 255); without it they show
// context.backgroundColor. When the member cannot be had, *problem (when
// given) says why, as Archive::Extract does; it is NoMemory when the
// conversion wants memory and None when libpng refuses.
Result ExtractAsPng(Archive& archive, uint32_t entryIndex, MemberType type,
                    const DecodingContext& context, bool transparentDiff, MovableBlock& member,
                    std::vector<uint8_t>& png, bool& converted, MemberProblem* problem = nullptr,
                    std::string* notConverted = nullptr);

// The members that can become PNG files: pictures the module makes and BMP
// files stored as they are.
constexpr bool MayBecomePng(MemberType type) {
    return type == MemberType::Picture || type == MemberType::DiffSprite || type == MemberType::Bmp;
}

// The conversion alone, on a member's delivered bytes[0..size). paintMask is
// the DIFF sprite's (Archive::Extract), needed when transparentDiff is set.
// ResultNoMemory when the pixels or the PNG file cannot have their memory,
// ResultWriteError when libpng refuses the picture.
Result ConvertToPng(const uint8_t* bytes, uint32_t size, MemberType type,
                    const DiffPaintMask* paintMask, bool transparentDiff, std::vector<uint8_t>& png,
                    bool& converted, std::string* notConverted = nullptr);

} // namespace quorlend::tool
