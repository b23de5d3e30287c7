#pragma once
// The FUSE file system over a SourceTree, on FUSE's low-level interface:
// read-only, served by several threads at once. The kernel keeps names,
// attributes, folder listings and members' bytes for as long as they stay
// the same: every source folder it holds is watched, and a change under one
// drops what the kernel keeps of it at once. What comes from a folder that
// cannot be watched is kept for no time at all.
#include "tools/mount/InodeTable.h"
#include "tools/mount/SourceTree.h"
#include "tools/mount/SourceWatch.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

struct fuse_lowlevel_ops;
struct fuse_session;

namespace quorlend::mount {

// What the kernel keeps: names and attributes for a number of seconds set
// here for every entry, watched or not (-1: until they change, or not at all
// where not watched); source folders watched at most at once.
struct KernelSettings {
    double entry = -1;
    double attributes = -1;
    uint32_t watches = UINT32_MAX;
};

class MountFileSystem {
public:
    MountFileSystem(SourceTree& tree, const KernelSettings& times);
    MountFileSystem(const MountFileSystem&) = delete;
    MountFileSystem& operator=(const MountFileSystem&) = delete;

    // The operations; each takes this file system from the request.
    static const fuse_lowlevel_ops& Operations();
    // Begins watching the source, telling the kernel of changes through
    // session; false when the source's changes cannot be watched (then
    // nothing is kept by the kernel).
    bool StartWatching(fuse_session* session);
    // Stops telling the kernel: called before the session goes.
    void StopWatching() { watch_.Stop(); }

    // A folder's listing as the kernel reads it, in pieces: each piece from
    // the place the one before ended, so every piece comes from one listing.
    struct Listing {
        std::vector<std::pair<std::string, TreeNode>> entries; // a source folder's
        std::shared_ptr<ArchiveView> view;                     // an archive's
    };

    // For the operations.
    SourceTree& tree() { return tree_; }
    int ResolveNumber(uint64_t number, std::string& path, TreeNode& node);
    uint64_t Remember(uint64_t parent, const std::string& name, const TreeNode& node,
                      const struct stat& status);
    void Forget(uint64_t number, uint64_t count);
    bool Fresh(const std::string& path, const TreeNode& node) const;
    double EntryTime(bool fresh) const;
    double AttributeTime(bool fresh) const;
    // The listing being read of a folder (null when a new one is to be made
    // and kept), the one kept made, and dropped once read to its end.
    std::shared_ptr<Listing> ListingOf(uint64_t number, bool fromStart);
    void KeepListing(uint64_t number, std::shared_ptr<Listing> listing);
    int PathOf(uint64_t number, std::string& path) const;
    void ListingDone(uint64_t number);
    bool canSkipOpenDir = false; // the kernel lists folders without opening them
    std::string MountPathOf(const std::string& realPath) const;

private:
    void Changed(const std::string& folder, const std::string& name);
    void Drop(const std::string& path);
    void DropAll();

    SourceTree& tree_;
    const KernelSettings times_;
    fuse_session* session_ = nullptr;
    SourceWatch watch_;
    bool watching_ = false;

    mutable std::mutex mutex_; // inodes_, listings_
    InodeTable inodes_;
    std::unordered_map<uint64_t, std::shared_ptr<Listing>> listings_;
};

} // namespace quorlend::mount
