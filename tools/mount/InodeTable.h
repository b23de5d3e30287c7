#pragma once
// The numbers the kernel knows the mount's files and folders by. A number
// names one path while the thing there stays the same (its identity: device,
// file number, size, times, type); anything else there is given a new one,
// so that nothing the kernel keeps for the old number is shown for it. A
// number lives while the kernel holds it (its lookups, given back by forget).
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorlend::mount {

constexpr uint64_t RootNumber = 1; // the kernel's own number for the root

// What a number was given for: what stat says of the source's file behind
// it, with the type the mount shows.
struct NodeIdentity {
    uint64_t device = 0, file = 0, size = 0;
    int64_t writeNs = 0, changeNs = 0;
    mode_t type = 0; // S_IFDIR, S_IFREG, S_IFLNK
    bool operator==(const NodeIdentity& other) const {
        return device == other.device && file == other.file && size == other.size &&
               writeNs == other.writeNs && changeNs == other.changeNs && type == other.type;
    }
};
NodeIdentity IdentityOf(const struct stat& real, mode_t shownType);

// A path's folder and its last name ("/a/b": "/a" and "b"; "/a": "" and "a"),
// for the mount's paths and the source's alike.
inline std::string FolderOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}
inline std::string NameIn(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// A number to be dropped from the kernel: its entry in its parent, and the
// number itself.
struct StaleNode {
    uint64_t parent = 0;
    std::string name;
    uint64_t number = 0;
};

class InodeTable {
public:
    InodeTable();
    InodeTable(const InodeTable&) = delete;
    InodeTable& operator=(const InodeTable&) = delete;

    // The number of name in the folder parent, looked up once more: the one
    // that path has while identity is the same, else a new one. 0 when the
    // parent is not known (or the memory runs out).
    uint64_t Remember(uint64_t parent, const std::string& name, const NodeIdentity& identity);
    // The path of a number ("" for the root, "/a/b" below it) and the type
    // it was given with; false for a number not known.
    bool PathOf(uint64_t number, std::string& path, mode_t* type = nullptr) const;
    // The number path has now, or 0.
    uint64_t NumberAt(const std::string& path) const;

    // The kernel holds the number count times less; true, with its path,
    // when that was its last hold and the path still had it.
    bool Forget(uint64_t number, uint64_t count, std::string& path);

    // Every number at path and below it (all but the root, for ""): each
    // path gets a new number at its next lookup. Returns them for the kernel.
    std::vector<StaleNode> DetachFrom(const std::string& path);

    size_t size() const { return nodes_.size(); }

private:
    struct Node {
        std::string path;
        NodeIdentity identity;
        uint64_t lookups = 0;
        bool attached = false; // paths_ gives this number for path
    };
    std::unordered_map<uint64_t, Node> nodes_;
    std::map<std::string, uint64_t> paths_; // ordered: a path's descendants follow it
    uint64_t next_ = RootNumber + 1;
};

} // namespace quorlend::mount
