#include "formats/LzwMember.h"

#include "payload/LzwDecoder.h"

namespace quorlend {

Result ProduceLzwMember(const MemberSource& source, MovableBlock& block, uint8_t* /*output*/) {
    const FileInfo& info = source.entries[source.entryIndex].info;
    platform::MemoryHandle handle = nullptr;
    // A DIFF member is listed with the size of its BMP file, which can be
    // smaller than the DIFF data (a picture without gaps): capping the decoding
    // there would lose its last rows. The member is decoded to the size it
    // declares; every other member's listed size is that same size.
    Result result =
        DecodeMember(source.file, info.position, info.compsize, &handle, UncappedOutput);
    if (result == ResultOk)
        block.Adopt(handle);
    return result;
}

} // namespace quorlend
