#pragma once
// What the mount shows: the archive it was given as a folder of its
// members, or the folder it was given as it is, with every archive in it
// (at any depth) shown as a folder of its members in place of its file.
// Everything is looked up again at each question, so that a file added,
// removed or replaced under the source shows at once; an archive is indexed
// again only when its file is no longer the one it indexed (one stat).
#include "common/IndexedFile.h"
#include "tools/mount/ArchiveView.h"
#include "tools/mount/MemberCache.h"

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quorlend::mount {

struct TreeSettings {
    MemberSettings members;
    uint64_t cacheBytes = 0;
    uint32_t indexedArchives = 0;  // archives whose index is kept at once
    bool showArchiveFiles = false; // the archive's file too, beside NAME.members
};

// The folder beside an archive's file when both are shown.
constexpr char MembersFolderSuffix[] = ".members";

struct TreeNode {
    enum class Kind { Folder, File, Link, ArchiveFolder, Member };
    Kind kind = Kind::File;
    std::string realPath;               // Folder, File, Link; the archive's file for the others
    struct stat real = {};              // of realPath
    std::shared_ptr<ArchiveView> view;  // Member; ArchiveFolder of an archive given alone
    const MemberFile* member = nullptr; // Member: lives as long as view
};

class SourceTree {
public:
    SourceTree(std::string source, bool sourceIsArchive, const TreeSettings& settings);

    // The node at path ("/" or "/a/b"); 0 or a negative errno.
    int Resolve(const char* path, TreeNode& node);
    // The attributes of a node, as stat shows them.
    void Attributes(TreeNode& node, struct stat& status);
    // Calls add(name, node) for each entry of a Folder (an ArchiveFolder's
    // are its view's Files()); 0 or a negative errno.
    using AddEntry = std::function<void(const std::string& name, TreeNode& node)>;
    int List(const TreeNode& folder, const AddEntry& add);

    MemberCache& cache() { return cache_; }
    const std::string& source() const { return source_; }
    bool sourceIsArchive() const { return sourceIsArchive_; }
    bool showsArchiveFiles() const { return settings_.showArchiveFiles; }

    // The view of the archive at realPath, whose status is real: indexed
    // now unless the one kept is still of this file. Null when it is no
    // archive or cannot be indexed: then it is shown as its file.
    std::shared_ptr<ArchiveView> ViewOf(const std::string& realPath);
    // Whether the file at realPath is shown as an archive's folder: the
    // verdict kept for it while it is the same file (one stat), else as
    // ViewOf finds.
    bool IsArchive(const std::string& realPath);

private:
    struct Verdict {
        IndexedFile file;
        bool archive = false;
        std::shared_ptr<ArchiveView> view; // null once dropped from the kept ones
        std::list<std::string>::iterator kept;
        bool isKept = false;
    };
    std::shared_ptr<ArchiveView> Index(const std::string& realPath, Verdict& verdict);
    void KeepLocked(const std::string& realPath, Verdict& verdict);
    int ResolveInFolder(const std::string& relative, TreeNode& node);
    int ResolveMember(const std::string& archivePath, const std::string& name, TreeNode& node);

    const std::string source_;
    const bool sourceIsArchive_;
    const TreeSettings& settings_;
    MemberCache cache_;

    std::mutex mutex_;
    std::unordered_map<std::string, Verdict> verdicts_;
    std::list<std::string> keptOrder_; // paths whose view is kept, most recent first
};

} // namespace quorlend::mount
