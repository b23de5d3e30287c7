#pragma once
// What extraction writes for one member: the bytes the module delivers, or
// bytes made from them, and the extension the file's name must end in.
#include "common/MemberProblem.h"
#include "common/MovableBlock.h"
#include "common/Result.h"
#include "formats/Archive.h"
#include "formats/MemberType.h"
#include "payload/DecodingContext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::tool {

struct ExtractedMember {
    MovableBlock delivered;    // the member as the module delivers it
    std::vector<uint8_t> made; // bytes made from it, written instead when not empty
    std::string extension;     // ".bmp": the name gets it unless it ends in it (any case)
    std::string replaced;      // an ending the name loses first (".bmp" of a PNG file)
    bool png = false;          // made is the PNG file of a picture
    std::string notConverted;  // with PNG pictures: why a picture is written as it is

    const uint8_t* data();
    uint32_t size() const;
};

// How pictures are written: as the module delivers them, or as PNG files
// (DIFF sprites transparent where nothing was painted, unless a background
// colour was asked for).
struct PictureChoice {
    bool png = false;
    bool transparentDiff = true;
};

// The ending a member's file name gets: ".bmp" for a picture the module
// makes; for a PNG file made of a picture, ".png" in place of a ".bmp"
// ending. The one rule, for extraction and for names listed before any
// member is made (the mount).
struct FileEnding {
    std::string extension;
    std::string replaced;
};
FileEnding MemberFileEnding(MemberType type, bool pngFile);

// The one place where a member becomes the file written for it. A member the
// module delivers as a BMP file it made (a picture, a DIFF sprite) is named
// as one; with PNG pictures, a picture the BMP reader reads is named
// ".png" in place of a ".bmp" ending. An empty member, which the module
// refuses to deliver, is an empty file under its own name. On failure the
// module's result code, and *problem (when given) says why as
// Archive::Extract does.
Result MakeExtractedMember(Archive& archive, uint32_t entryIndex, MemberType type,
                           const DecodingContext& context, const PictureChoice& pictures,
                           ExtractedMember& file, MemberProblem* problem = nullptr);

} // namespace quorlend::tool
