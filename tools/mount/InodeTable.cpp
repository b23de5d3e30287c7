/*
 * Gives numbers to the paths of the mount and keeps them for as long as the kernel holds them.
 * Remember hands out or counts up a number, Forget counts it down and drops it at zero, and
 * DetachFrom parts a whole subtree from its numbers. Two maps work together: nodes_ has the
 * numbers still held, paths_ only the current number of each path. A number can therefore outlive
 * its place in paths_, and the attached flag says which case holds.
 */
#include "tools/mount/InodeTable.h"

#include <new>

namespace quorlend::mount {
namespace {

int64_t Nanoseconds(const timespec& time) {
    // Widened before multiplying: 2 s and 5 ns become 2000000005, which no longer fits 32 bits.
    return int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

NodeIdentity IdentityOf(const struct stat& real, mode_t shownType) {
    NodeIdentity identity;
    identity.device = uint64_t(real.st_dev);
    identity.file = uint64_t(real.st_ino);
    identity.size = uint64_t(real.st_size);
    identity.writeNs = Nanoseconds(real.st_mtim);
    identity.changeNs = Nanoseconds(real.st_ctim);
    // Only the type bits are kept, so 0100644 becomes 0100000. A chmod still changes the identity,
    // through the change time.
    identity.type = shownType & S_IFMT;
    return identity;
}

InodeTable::InodeTable() {
    // The root's path is "" and its identity stays all zero, so PathOf reports type 0 for it.
    Node& root = nodes_[RootNumber];
    root.lookups = 1; // held by the mount itself, never forgotten
    root.attached = true;
    paths_[""] = RootNumber;
}

uint64_t InodeTable::Remember(uint64_t parent, const std::string& name,
                              const NodeIdentity& identity) {
    try {
        const auto parentNode = nodes_.find(parent);
        if (parentNode == nodes_.end())
            return 0;
        // With the root's path empty, "a" in the root becomes "/a", without a doubled slash.
        const std::string path = parentNode->second.path + "/" + name;
        const auto found = paths_.find(path);
        if (found != paths_.end()) {
            Node& node = nodes_[found->second];
            if (node.identity == identity) {
                ++node.lookups;
                return found->second;
            }
            // The old number stays in nodes_, still answering PathOf, until the kernel forgets it.
            node.attached = false; // something else is there now
            paths_.erase(found);
        }
        // Numbers only count up and are not used again, so a late forget for an old one cannot hit
        // a new node.
        const uint64_t number = next_++;
        Node& node = nodes_[number];
        node.path = path;
        node.identity = identity;
        node.lookups = 1;
        node.attached = true;
        paths_[path] = number;
        return number;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

bool InodeTable::PathOf(uint64_t number, std::string& path, mode_t* type) const {
    const auto found = nodes_.find(number);
    if (found == nodes_.end())
        return false;
    path = found->second.path;
    if (type)
        *type = found->second.identity.type;
    return true;
}

uint64_t InodeTable::NumberAt(const std::string& path) const {
    const auto found = paths_.find(path);
    return found == paths_.end() ? 0 : found->second;
}

bool InodeTable::Forget(uint64_t number, uint64_t count, std::string& path) {
    if (number == RootNumber)
        return false;
    const auto found = nodes_.find(number);
    if (found == nodes_.end())
        return false;
    Node& node = found->second;
    // Stops at 0, where a plain subtraction would wrap to a huge count and keep the node for good.
    node.lookups = count >= node.lookups ? 0 : node.lookups - count;
    if (node.lookups != 0)
        return false;
    const bool attached = node.attached;
    path.swap(node.path);
    // For a detached node the path may belong to a newer number by now, whose entry must stay.
    if (attached)
        paths_.erase(path);
    nodes_.erase(found);
    return attached;
}

std::vector<StaleNode> InodeTable::DetachFrom(const std::string& path) {
    std::vector<StaleNode> stale;
    try {
        // path itself, then its descendants: every key from "path/" up to
        // "path0" ('0' follows '/').
        std::vector<std::map<std::string, uint64_t>::iterator> found;
        const auto self = paths_.find(path);
        if (self != paths_.end() && self->second != RootNumber)
            found.push_back(self);
        // For "/a" the range takes in "/a/b" but neither "/a.txt", which sorts before it, nor
        // "/a0" and "/ab" after it. For "" it spans all paths below the root.
        const auto last = paths_.lower_bound(path + char('/' + 1));
        for (auto it = paths_.lower_bound(path + "/"); it != last; ++it)
            found.push_back(it);
        stale.reserve(found.size());
        for (const auto& it : found) // parents first: their numbers are still there
            stale.push_back({NumberAt(FolderOf(it->first)), NameIn(it->first), it->second});
        // A second pass, begun only when all that needs memory is done, so a failure above leaves
        // both maps untouched. Erasing one map entry keeps the other iterators valid.
        for (const auto& it : found) {
            nodes_[it->second].attached = false;
            paths_.erase(it);
        }
    } catch (const std::bad_alloc&) {
        stale.clear(); // nothing detached: the kernel is told nothing either
    }
    return stale;
}

} // namespace quorlend::mount
