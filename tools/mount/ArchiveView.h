#pragma once
// One indexed archive as a folder of files: its members under the names
// extraction gives them, with the sizes reading delivers, made on demand.
#include "common/IndexedFile.h"
#include "common/Result.h"
#include "formats/Archive.h"
#include "formats/MemberType.h"
#include "payload/DecodingContext.h"
#include "tools/kit/ExtractedMember.h"
#include "tools/mount/MemberCache.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorlend::mount {

// What every member of the mount is made with.
struct MemberSettings {
    DecodingContext context{0};
    tool::PictureChoice pictures;
};

struct MemberFile {
    std::string name;
    uint32_t entryIndex = 0;
    MemberType type = MemberType::Data;
};

class ArchiveView {
public:
    ArchiveView(const MemberSettings& settings, MemberCache& cache);
    ArchiveView(const ArchiveView&) = delete;
    ArchiveView& operator=(const ArchiveView&) = delete;

    // Indexes the file at path (the library's codes); recognised says whether
    // a probe accepted it. Reads only the index: the names come on first use.
    Result Open(const std::string& path, bool& recognised);

    // The member files in the archive's order; classifying every member (its
    // first bytes) the first time. False when the memory runs out.
    const std::vector<MemberFile>* Files();
    // The file of that name, or null.
    const MemberFile* Find(const std::string& name);

    // The size reading delivers: the listed size, which the index knows
    // exactly for every member as the module delivers it; for a PNG file,
    // known only once it is made, the member is made now (and kept in the
    // cache). A member that cannot be made keeps its listed size.
    uint64_t SizeOf(const MemberFile& file);

    // Whether the index lists the member as empty; such a member may still
    // fail to be made (its stream claims more than its codes hold).
    bool ListedAsEmpty(const MemberFile& file);
    // Whether SizeOf would make the member (a PNG file not made yet).
    bool SizeNeedsMaking(const MemberFile& file);

    // The member's bytes, from the cache or made now; 0, or -EIO (said once
    // per member in the log) when it cannot be made.
    int Make(const MemberFile& file, MemberBytes& bytes);
    // The same for a read of an open file, which holds what it was given
    // last as HeldMember does.
    int MakeFor(const MemberFile& file, HeldMember& held, MemberBytes& bytes);

    const std::string& path() const { return path_; }
    uint32_t memberCount() const { return archive_.entryCount(); }

private:
    int MakeKept(const MemberFile& file, MemberBytes& bytes, bool& kept);
    int MakeLocked(const MemberFile& file, MemberBytes& bytes, bool& kept);

    const MemberSettings& settings_;
    MemberCache& cache_;
    const uint64_t id_; // the cache's key for this index, never given twice
    std::string path_;

    std::mutex mutex_; // the Archive and everything below
    Archive archive_;
    bool listed_ = false;
    std::vector<MemberFile> files_;
    std::unordered_map<std::string, uint32_t> byName_;
    std::unordered_map<uint32_t, uint64_t> madeSizes_; // by entry: sizes known from making
    std::set<uint32_t> reported_;                      // entries whose failure is in the log
};

} // namespace quorlend::mount
