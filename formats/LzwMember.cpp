#include "formats/LzwMember.h"

#include "payload/LzwDecoder.h"

namespace quorlend {

Result ProduceLzwMember(const MemberSource& source, MovableBlock& block, uint8_t* /*output*/) {
    const FileInfo& info = source.entries[source.entryIndex].info;
    platform::MemoryHandle handle = nullptr;
    Result result = DecodeMember(source.file, info.position, info.compsize, &handle, info.filesize);
    if (result == ResultOk)
        block.Adopt(handle);
    return result;
}

} // namespace quorlend
