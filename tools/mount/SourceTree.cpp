/*
 * Turns a path of the mount into a TreeNode, derives its stat, and lists source folders with their
 * archives shown as folders. Under a source folder, what really exists there wins, and an
 * archive's folder or a member is looked for only where lstat finds nothing. Both lookup and
 * listing ask IsArchive, which falls back on ViewOf, which indexes through Index. The verdicts and
 * the order of the kept views are shared under mutex_, which is let go before any stat or
 * indexing. A view dropped from the kept ones lives on for whoever still holds it.
 */
#include "tools/mount/SourceTree.h"

#include "common/AsciiCase.h"
#include "tools/kit/FolderStream.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace quorlend::mount {
namespace {

// The text must be longer than the ending: "a.members" passes, ".members" alone does not.
bool EndsIn(const std::string& text, const std::string& ending) {
    return text.size() > ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

} // namespace

// settings_ is a reference, so the TreeSettings passed in must outlive this object.
SourceTree::SourceTree(std::string source, bool sourceIsArchive, const TreeSettings& settings)
    : source_(std::move(source)), sourceIsArchive_(sourceIsArchive), settings_(settings),
      cache_(settings.cacheBytes) {}

// The caller holds mutex_, and verdict is the entry of verdicts_ under realPath. The iterator kept
// is valid only while isKept is true. With room for two and B, A kept, adding C gives C, B, A, and
// A loses its view.
void SourceTree::KeepLocked(const std::string& realPath, Verdict& verdict) {
    if (verdict.isKept)
        keptOrder_.erase(verdict.kept);
    keptOrder_.push_front(realPath);
    verdict.kept = keptOrder_.begin();
    verdict.isKept = true;
    // The oldest indexes go; their archives are indexed again when next used.
    while (keptOrder_.size() > settings_.indexedArchives) {
        Verdict& oldest = verdicts_[keptOrder_.back()];
        // Only the view goes: file and archive stay, so IsArchive can still answer without
        // indexing again.
        oldest.view.reset();
        oldest.isKept = false;
        keptOrder_.pop_back();
    }
}

// Works on a verdict that no other thread sees, so it needs no lock during the slow indexing. Null
// means that the identity could not be taken or that Open failed.
std::shared_ptr<ArchiveView> SourceTree::Index(const std::string& realPath, Verdict& verdict) {
    // The identity first, so that a change while indexing shows next time.
    if (!verdict.file.Take(realPath.c_str()))
        return nullptr;
    auto view = std::make_shared<ArchiveView>(settings_.members, cache_);
    bool recognised = false;
    // A file a probe accepts but that cannot be indexed is damaged: it is
    // shown as the file it is.
    verdict.archive = view->Open(realPath, recognised) == ResultOk;
    if (!verdict.archive)
        view.reset();
    verdict.view = view;
    return view;
}

// Two threads may index the same archive at once: each returns its own view, and the one stored
// last is kept.
std::shared_ptr<ArchiveView> SourceTree::ViewOf(const std::string& realPath) {
    Verdict known;
    bool found = false;
    {
        // Copied out so that the stat in StillAt runs without the lock; the copied view also keeps
        // the index alive if another thread drops it meanwhile.
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = verdicts_.find(realPath);
        if (it != verdicts_.end()) {
            found = true;
            known.file = it->second.file;
            known.archive = it->second.archive;
            known.view = it->second.view;
        }
    }
    if (found && known.file.StillAt(realPath.c_str())) {
        if (!known.archive)
            return nullptr;
        // An archive whose view was dropped has none here and goes on to be indexed again.
        if (known.view) {
            std::lock_guard<std::mutex> lock(mutex_);
            // Looked up again because the lock was released in between: if the view was dropped or
            // replaced since, moving the entry to the front would count a view that is not this
            // one.
            const auto it = verdicts_.find(realPath);
            if (it != verdicts_.end() && it->second.view == known.view)
                KeepLocked(realPath, it->second);
            return known.view;
        }
    }
    Verdict fresh;
    std::shared_ptr<ArchiveView> view = Index(realPath, fresh);
    std::lock_guard<std::mutex> lock(mutex_);
    Verdict& stored = verdicts_[realPath];
    stored.file = fresh.file;
    stored.archive = fresh.archive;
    stored.view = view;
    if (view)
        KeepLocked(realPath, stored);
    else if (stored.isKept) {
        // The path held an archive before and no longer does, so it gives up its place among the
        // kept ones.
        keptOrder_.erase(stored.kept);
        stored.isKept = false;
    }
    return view;
}

// An answer from a standing verdict leaves keptOrder_ alone, so asking about an archive does not
// count as using its index.
bool SourceTree::IsArchive(const std::string& realPath) {
    IndexedFile file;
    bool archive = false;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = verdicts_.find(realPath);
        if (it != verdicts_.end()) {
            found = true;
            file = it->second.file;
            archive = it->second.archive;
        }
    }
    // The verdict stands while the file is the one it was made for, also
    // when its index has gone from the kept ones.
    if (found && file.StillAt(realPath.c_str()))
        return archive;
    return ViewOf(realPath) != nullptr;
}

int SourceTree::ResolveMember(const std::string& archivePath, const std::string& name,
                              TreeNode& node) {
    std::shared_ptr<ArchiveView> view = ViewOf(archivePath);
    if (!view)
        return -ENOENT;
    const MemberFile* member = view->Find(name);
    if (!member)
        return -ENOENT;
    if (::stat(archivePath.c_str(), &node.real) != 0)
        return -EIO;
    node.kind = TreeNode::Kind::Member;
    node.realPath = archivePath;
    // The move passes on ownership only; the ArchiveView stays where it is, so member remains
    // valid.
    node.view = std::move(view);
    node.member = member;
    return 0;
}

int SourceTree::ResolveInFolder(const std::string& relative, TreeNode& node) {
    const std::string real = source_ + relative;
    if (::lstat(real.c_str(), &node.real) == 0) {
        node.realPath = real;
        if (S_ISDIR(node.real.st_mode)) {
            node.kind = TreeNode::Kind::Folder;
            return 0;
        }
        if (S_ISLNK(node.real.st_mode)) {
            node.kind = TreeNode::Kind::Link;
            return 0;
        }
        node.kind = TreeNode::Kind::File;
        // Pipes, sockets and devices stay plain files and are never tried as archives.
        if (S_ISREG(node.real.st_mode) && !settings_.showArchiveFiles) {
            if (IsArchive(real))
                node.kind = TreeNode::Kind::ArchiveFolder;
        }
        return 0;
    }
    // ENOTDIR is expected here: a path that goes through an archive's file as if it were a folder
    // fails with it.
    if (errno != ENOENT && errno != ENOTDIR)
        return -errno;
    // Not in the source: an archive's folder beside its file, or a member.
    if (settings_.showArchiveFiles && EndsIn(relative, MembersFolderSuffix)) {
        // sizeof counts the closing null, so 9 - 1 = 8 characters go: "/d/pack.members" gives
        // "/d/pack".
        const std::string file = real.substr(0, real.size() - (sizeof MembersFolderSuffix - 1));
        struct stat status;
        if (::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            if (IsArchive(file)) {
                node.kind = TreeNode::Kind::ArchiveFolder;
                node.realPath = file;
                node.real = status;
                return 0;
            }
        }
    }
    // "/d/pack/a.txt" splits into the archive "/d/pack" and the member "a.txt". Only the last part
    // is taken as the member, so "/d/pack/a/b" looks for an archive at "/d/pack/a" and finds none.
    const size_t slash = relative.rfind('/');
    if (slash == std::string::npos)
        return -ENOENT;
    std::string parent = source_ + relative.substr(0, slash);
    const std::string name = relative.substr(slash + 1);
    if (settings_.showArchiveFiles) {
        // When archive files are shown, members are reached only through the suffixed folder,
        // since the plain name is the file.
        if (!EndsIn(parent, MembersFolderSuffix))
            return -ENOENT;
        parent.resize(parent.size() - (sizeof MembersFolderSuffix - 1));
    }
    struct stat status;
    if (::lstat(parent.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return -ENOENT;
    return ResolveMember(parent, name, node);
}

int SourceTree::Resolve(const char* path, TreeNode& node) {
    try {
        // The root becomes empty so that source_ + relative has no trailing slash.
        const std::string relative = std::string(path) == "/" ? "" : path;
        if (!sourceIsArchive_)
            return ResolveInFolder(relative, node);
        if (relative.empty()) {
            if (::stat(source_.c_str(), &node.real) != 0)
                return -errno;
            node.kind = TreeNode::Kind::ArchiveFolder;
            node.realPath = source_;
            node.view = ViewOf(source_); // null: an archive no more, shown empty
            return 0;
        }
        // The search starts past the leading slash: "/a" is a member's name, while "/a/b" cannot
        // be, as an archive's folder has no subfolders.
        if (relative.find('/', 1) != std::string::npos)
            return -ENOENT;
        return ResolveMember(source_, relative.substr(1), node);
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
}

void SourceTree::Attributes(TreeNode& node, struct stat& status) {
    status = node.real;
    switch (node.kind) {
    case TreeNode::Kind::Folder:
    case TreeNode::Kind::File:
    case TreeNode::Kind::Link:
        break;
    // Each read bit brings the matching execute bit, which a folder needs to be entered: 0640
    // gives 0440 | 0110 = 0550.
    case TreeNode::Kind::ArchiveFolder:
        // The archive's times and owner; readable and listable by those who
        // may read the file.
        status.st_mode = S_IFDIR | (node.real.st_mode & 0444) | (node.real.st_mode & 0444) >> 2;
        status.st_nlink = 2;
        status.st_size = 0;
        status.st_blocks = 0;
        break;
    case TreeNode::Kind::Member:
        status.st_mode = S_IFREG | (node.real.st_mode & 0444);
        status.st_nlink = 1;
        status.st_size = off_t(node.view->SizeOf(*node.member));
        // Rounded up to blocks of 512 bytes: 1000 bytes give 1511 / 512 = 2, and an empty member
        // gives 0.
        status.st_blocks = (status.st_size + 511) / 512;
        break;
    }
}

int SourceTree::List(const TreeNode& folder, const AddEntry& add) {
    try {
        if (folder.kind != TreeNode::Kind::Folder)
            return -ENOTDIR;
        // The names are gathered first and the stream ends with its block, so the folder is not
        // held open while archives in it are indexed.
        std::vector<std::string> names;
        {
            tool::FolderStream stream(folder.realPath);
            if (!stream.get())
                return -errno;
            while (const dirent* entry = ::readdir(stream.get())) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
        }
        const std::string prefix = folder.realPath + "/";
        for (const std::string& name : names) {
            TreeNode node;
            node.realPath = prefix + name;
            if (::lstat(node.realPath.c_str(), &node.real) != 0)
                continue; // gone since the listing
            node.kind = S_ISDIR(node.real.st_mode)   ? TreeNode::Kind::Folder
                        : S_ISLNK(node.real.st_mode) ? TreeNode::Kind::Link
                                                     : TreeNode::Kind::File;
            if (node.kind == TreeNode::Kind::File && S_ISREG(node.real.st_mode) &&
                IsArchive(node.realPath)) {
                if (settings_.showArchiveFiles) {
                    add(name, node); // the file, then its folder
                    TreeNode members = node;
                    members.kind = TreeNode::Kind::ArchiveFolder;
                    add(name + MembersFolderSuffix, members);
                    continue;
                }
                // The view stays unset: a listing that held one for each archive would keep more
                // indexes in memory than indexedArchives allows.
                node.kind = TreeNode::Kind::ArchiveFolder;
            }
            add(name, node);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
}

} // namespace quorlend::mount
