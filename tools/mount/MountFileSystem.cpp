#include "tools/mount/MountFileSystem.h"

#include "tools/mount/FuseVersion.h"

#include <fuse_lowlevel.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quorlend::mount {
namespace {

// What the kernel keeps while nothing changes: until told otherwise.
constexpr double KeptUntilChanged = 86400.0 * 365;
// Folder listings being read, kept at most: one a folder, dropped once read
// to the end; a listing left half read goes when this many are.
constexpr size_t ListingsKept = 64;

MountFileSystem& FileSystemOf(fuse_req_t request) {
    return *static_cast<MountFileSystem*>(fuse_req_userdata(request));
}

mode_t ShownType(const TreeNode& node) {
    switch (node.kind) {
    case TreeNode::Kind::Folder:
    case TreeNode::Kind::ArchiveFolder:
        return S_IFDIR;
    case TreeNode::Kind::Link:
        return S_IFLNK;
    case TreeNode::Kind::Member:
        return S_IFREG;
    case TreeNode::Kind::File:
        break;
    }
    return node.real.st_mode & S_IFMT;
}

// What an open file reads from: a file of the source, or a member made on
// its first read (and again should the cache drop it meanwhile).
struct OpenFile {
    int descriptor = -1; // a file of the source
    std::shared_ptr<ArchiveView> view;
    const MemberFile* member = nullptr;
    std::mutex mutex; // held
    HeldMember held;

    ~OpenFile() {
        if (descriptor >= 0)
            ::close(descriptor);
    }
};

OpenFile* OpenFileOf(const fuse_file_info* info) {
    return reinterpret_cast<OpenFile*>(uintptr_t(info->fh));
}

void Init(void* data, fuse_conn_info* connection) {
    MountFileSystem& fs = *static_cast<MountFileSystem*>(data);
    // Attributes come with every listing, so the kernel need not switch to
    // plain listings when a program reads names alone: a later "ls -l" then
    // finds every entry known instead of looking each one up.
    connection->want &= ~FUSE_CAP_READDIRPLUS_AUTO;
    // Folders are listed without being opened, and their listings kept.
    fs.canSkipOpenDir = (connection->capable & FUSE_CAP_NO_OPENDIR_SUPPORT) != 0;
    // A source file's bytes go from its file to the kernel without a copy.
    if (connection->capable & FUSE_CAP_SPLICE_WRITE)
        connection->want |= FUSE_CAP_SPLICE_WRITE;
}

// The entry for a node whose attributes entry.attr holds: its number and
// how long the kernel keeps them.
void FillEntry(MountFileSystem& fs, const std::string& path, const TreeNode& node, uint64_t number,
               fuse_entry_param& entry) {
    entry.attr.st_ino = ino_t(number);
    entry.ino = number;
    const bool fresh = fs.Fresh(path, node);
    entry.attr_timeout = fs.AttributeTime(fresh);
    entry.entry_timeout = fs.EntryTime(fresh);
}

void Lookup(fuse_req_t request, fuse_ino_t parent, const char* name) {
    MountFileSystem& fs = FileSystemOf(request);
    try {
        std::string path;
        if (int result = fs.PathOf(parent, path); result != 0) {
            fuse_reply_err(request, -result);
            return;
        }
        path += "/";
        path += name;
        TreeNode node;
        if (int result = fs.tree().Resolve(path.c_str(), node); result != 0) {
            fuse_reply_err(request, -result);
            return;
        }
        fuse_entry_param entry = {};
        fs.tree().Attributes(node, entry.attr);
        const uint64_t number = fs.Remember(parent, name, node, entry.attr);
        if (number == 0) {
            fuse_reply_err(request, ENOMEM);
            return;
        }
        FillEntry(fs, path, node, number, entry);
        if (fuse_reply_entry(request, &entry) != 0)
            fs.Forget(number, 1); // the kernel did not get it
    } catch (const std::bad_alloc&) {
        fuse_reply_err(request, ENOMEM);
    }
}

// What number names, with its path; false once the kernel has its error.
bool Resolved(fuse_req_t request, MountFileSystem& fs, fuse_ino_t number, std::string& path,
              TreeNode& node) {
    if (int result = fs.ResolveNumber(number, path, node); result != 0) {
        fuse_reply_err(request, -result);
        return false;
    }
    return true;
}

// The same for a folder of the source or an archive's: ENOTDIR for the rest.
bool ResolvedFolder(fuse_req_t request, MountFileSystem& fs, fuse_ino_t number, std::string& path,
                    TreeNode& node) {
    if (!Resolved(request, fs, number, path, node))
        return false;
    if (node.kind != TreeNode::Kind::Folder && node.kind != TreeNode::Kind::ArchiveFolder) {
        fuse_reply_err(request, ENOTDIR);
        return false;
    }
    return true;
}

void GetAttributes(fuse_req_t request, fuse_ino_t number, fuse_file_info*) {
    MountFileSystem& fs = FileSystemOf(request);
    try {
        std::string path;
        TreeNode node;
        if (!Resolved(request, fs, number, path, node))
            return;
        struct stat status = {};
        fs.tree().Attributes(node, status);
        status.st_ino = ino_t(number);
        fuse_reply_attr(request, &status, fs.AttributeTime(fs.Fresh(path, node)));
    } catch (const std::bad_alloc&) {
        fuse_reply_err(request, ENOMEM);
    }
}

void ReadLink(fuse_req_t request, fuse_ino_t number) {
    MountFileSystem& fs = FileSystemOf(request);
    try {
        std::string path;
        TreeNode node;
        if (!Resolved(request, fs, number, path, node))
            return;
        if (node.kind != TreeNode::Kind::Link) {
            fuse_reply_err(request, EINVAL);
            return;
        }
        char target[PATH_MAX + 1];
        const ssize_t length = ::readlink(node.realPath.c_str(), target, PATH_MAX);
        if (length < 0) {
            fuse_reply_err(request, errno);
            return;
        }
        target[length] = '\0';
        fuse_reply_readlink(request, target);
    } catch (const std::bad_alloc&) {
        fuse_reply_err(request, ENOMEM);
    }
}

void OpenFolder(fuse_req_t request, fuse_ino_t number, fuse_file_info* info) {
    MountFileSystem& fs = FileSystemOf(request);
    if (fs.canSkipOpenDir) {
        // The kernel then opens folders itself and keeps their listings
        // until it is told they changed.
        fuse_reply_err(request, ENOSYS);
        return;
    }
    try {
        std::string path;
        TreeNode node;
        if (!ResolvedFolder(request, fs, number, path, node))
            return;
        const bool fresh = fs.Fresh(path, node);
        info->cache_readdir = fresh;
        info->keep_cache = fresh;
        fuse_reply_open(request, info);
    } catch (const std::bad_alloc&) {
        fuse_reply_err(request, ENOMEM);
    }
}

void ReleaseFolder(fuse_req_t request, fuse_ino_t, fuse_file_info*) {
    fuse_reply_err(request, 0);
}

// Entry k of a listing ("." is 0, ".." is 1) is given with offset k + 1, the
// place the next piece starts from. With plus, each entry comes with its
// attributes where they cost nothing (a PNG file's size is known only once
// it is made: the kernel looks that one up on its first stat).
void ReadFolderWith(fuse_req_t request, fuse_ino_t number, size_t size, off_t offset, bool plus) {
    MountFileSystem& fs = FileSystemOf(request);
    std::vector<uint64_t> remembered; // handed to the kernel in this piece
    try {
        std::string path;
        TreeNode folder;
        if (!ResolvedFolder(request, fs, number, path, folder))
            return;
        std::shared_ptr<MountFileSystem::Listing> listing = fs.ListingOf(number, offset <= 0);
        if (!listing) {
            listing = std::make_shared<MountFileSystem::Listing>();
            if (folder.kind == TreeNode::Kind::Folder) {
                const int result =
                    fs.tree().List(folder, [&](const std::string& name, TreeNode& node) {
                        listing->entries.emplace_back(name, std::move(node));
                    });
                if (result != 0) {
                    fuse_reply_err(request, -result);
                    return;
                }
            } else {
                // Indexed now unless the index kept is still of this file;
                // an archive no more is shown empty.
                listing->view = folder.view ? folder.view : fs.tree().ViewOf(folder.realPath);
            }
            fs.KeepListing(number, listing);
        }
        const std::vector<MemberFile>* members = nullptr;
        if (listing->view && !(members = listing->view->Files())) {
            fuse_reply_err(request, ENOMEM);
            return;
        }
        const uint64_t count = 2 + (members ? members->size() : listing->entries.size());
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
        if (!buffer) {
            fuse_reply_err(request, ENOMEM);
            return;
        }
        size_t used = 0;
        uint64_t k = offset < 0 ? 0 : uint64_t(offset);
        TreeNode member = folder;
        member.kind = TreeNode::Kind::Member;
        member.view = listing->view;
        for (; k < count; ++k) {
            const char* name = k == 0 ? "." : "..";
            TreeNode* node = nullptr;
            if (k >= 2) {
                if (members) {
                    member.member = &(*members)[k - 2];
                    name = member.member->name.c_str();
                    node = &member;
                } else {
                    name = listing->entries[k - 2].first.c_str();
                    node = &listing->entries[k - 2].second;
                }
            }
            const size_t needed =
                plus ? fuse_add_direntry_plus(request, nullptr, 0, name, nullptr, 0)
                     : fuse_add_direntry(request, nullptr, 0, name, nullptr, 0);
            if (needed > size - used)
                break;
            fuse_entry_param entry = {};
            entry.attr.st_mode = S_IFDIR;
            entry.attr.st_ino = ino_t(k == 0 ? number : FUSE_ROOT_ID);
            if (node) {
                const bool cheap = node->kind != TreeNode::Kind::Member ||
                                   !node->view->SizeNeedsMaking(*node->member);
                entry.attr.st_mode = ShownType(*node);
                entry.attr.st_ino = ino_t(0xffffffffu); // not known yet
                if (plus && cheap) {
                    const std::string entryPath = path + "/" + name;
                    fs.tree().Attributes(*node, entry.attr);
                    const uint64_t entryNumber = fs.Remember(number, name, *node, entry.attr);
                    if (entryNumber == 0)
                        break;
                    remembered.push_back(entryNumber);
                    FillEntry(fs, entryPath, *node, entryNumber, entry);
                }
            }
            used += plus ? fuse_add_direntry_plus(request, buffer.get() + used, size - used, name,
                                                  &entry, off_t(k + 1))
                         : fuse_add_direntry(request, buffer.get() + used, size - used, name,
                                             &entry.attr, off_t(k + 1));
        }
        if (k >= count)
            fs.ListingDone(number);
        if (fuse_reply_buf(request, buffer.get(), used) != 0)
            for (uint64_t entryNumber : remembered)
                fs.Forget(entryNumber, 1);
    } catch (const std::bad_alloc&) {
        for (uint64_t entryNumber : remembered)
            fs.Forget(entryNumber, 1);
        fuse_reply_err(request, ENOMEM);
    }
}

void ReadFolder(fuse_req_t request, fuse_ino_t number, size_t size, off_t offset, fuse_file_info*) {
    ReadFolderWith(request, number, size, offset, false);
}

void ReadFolderPlus(fuse_req_t request, fuse_ino_t number, size_t size, off_t offset,
                    fuse_file_info*) {
    ReadFolderWith(request, number, size, offset, true);
}

void Open(fuse_req_t request, fuse_ino_t number, fuse_file_info* info) {
    MountFileSystem& fs = FileSystemOf(request);
    if ((info->flags & O_ACCMODE) != O_RDONLY) {
        fuse_reply_err(request, EROFS);
        return;
    }
    try {
        std::string path;
        TreeNode node;
        if (!Resolved(request, fs, number, path, node))
            return;
        std::unique_ptr<OpenFile> file(new (std::nothrow) OpenFile);
        if (!file) {
            fuse_reply_err(request, ENOMEM);
            return;
        }
        switch (node.kind) {
        case TreeNode::Kind::File:
            file->descriptor = ::open(node.realPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (file->descriptor < 0) {
                fuse_reply_err(request, errno);
                return;
            }
            break;
        case TreeNode::Kind::Member:
            file->view = node.view;
            file->member = node.member;
            // The kernel reads nothing of a file of size 0: a member listed
            // empty is read through, so that one that cannot be made says so.
            info->direct_io = node.view->ListedAsEmpty(*node.member);
            break;
        default:
            fuse_reply_err(request, EISDIR);
            return;
        }
        // The bytes kept by the kernel are dropped when the file changes;
        // from a folder not watched, they are read anew at every open.
        info->keep_cache = fs.Fresh(path, node);
        info->fh = uint64_t(uintptr_t(file.get()));
        if (fuse_reply_open(request, info) == 0)
            file.release(); // the kernel's now, until it releases the file
    } catch (const std::bad_alloc&) {
        fuse_reply_err(request, ENOMEM);
    }
}

void Read(fuse_req_t request, fuse_ino_t, size_t size, off_t offset, fuse_file_info* info) {
    OpenFile& file = *OpenFileOf(info);
    if (offset < 0) {
        fuse_reply_err(request, EINVAL);
        return;
    }
    if (file.descriptor >= 0) {
        fuse_bufvec source = FUSE_BUFVEC_INIT(size);
        source.buf[0].flags = fuse_buf_flags(FUSE_BUF_IS_FD | FUSE_BUF_FD_SEEK);
        source.buf[0].fd = file.descriptor;
        source.buf[0].pos = offset;
        fuse_reply_data(request, &source, FUSE_BUF_SPLICE_MOVE);
        return;
    }
    MemberBytes bytes; // held until the reply is sent
    int result = 0;
    {
        std::lock_guard<std::mutex> lock(file.mutex);
        result = file.view->MakeFor(*file.member, file.held, bytes);
    }
    // Replied with nothing of the file held: once the reply is out, the
    // kernel may release the file on another thread.
    if (result != 0) {
        fuse_reply_err(request, -result);
        return;
    }
    if (uint64_t(offset) >= bytes->size) {
        fuse_reply_buf(request, nullptr, 0);
        return;
    }
    const size_t count = std::min<uint64_t>(size, bytes->size - uint64_t(offset));
    // Straight from the member's bytes to the kernel.
    fuse_reply_buf(request, reinterpret_cast<const char*>(bytes->bytes) + offset, count);
}

void Release(fuse_req_t request, fuse_ino_t, fuse_file_info* info) {
    delete OpenFileOf(info);
    fuse_reply_err(request, 0);
}

void Forget(fuse_req_t request, fuse_ino_t number, uint64_t count) {
    FileSystemOf(request).Forget(number, count);
    fuse_reply_none(request);
}

void ForgetMany(fuse_req_t request, size_t count, fuse_forget_data* forgets) {
    MountFileSystem& fs = FileSystemOf(request);
    for (size_t k = 0; k < count; ++k)
        fs.Forget(forgets[k].ino, forgets[k].nlookup);
    fuse_reply_none(request);
}

fuse_lowlevel_ops MakeOperations() {
    fuse_lowlevel_ops operations = {};
    operations.init = Init;
    operations.lookup = Lookup;
    operations.forget = Forget;
    operations.forget_multi = ForgetMany;
    operations.getattr = GetAttributes;
    operations.readlink = ReadLink;
    operations.opendir = OpenFolder;
    operations.readdir = ReadFolder;
    operations.readdirplus = ReadFolderPlus;
    operations.releasedir = ReleaseFolder;
    operations.open = Open;
    operations.read = Read;
    operations.release = Release;
    return operations;
}

const fuse_lowlevel_ops operations = MakeOperations();

} // namespace

MountFileSystem::MountFileSystem(SourceTree& tree, const KernelSettings& times)
    : tree_(tree), times_(times),
      watch_([this](const std::string& folder, const std::string& name) { Changed(folder, name); },
             [this] { DropAll(); }, times.watches) {}

const fuse_lowlevel_ops& MountFileSystem::Operations() {
    return operations;
}

bool MountFileSystem::StartWatching(fuse_session* session) {
    session_ = session;
    watching_ = watch_.Start();
    if (watching_)
        watch_.Watch(tree_.sourceIsArchive() ? FolderOf(tree_.source()) : tree_.source());
    return watching_;
}

std::string MountFileSystem::MountPathOf(const std::string& realPath) const {
    return realPath.substr(tree_.source().size());
}

int MountFileSystem::ResolveNumber(uint64_t number, std::string& path, TreeNode& node) {
    mode_t type = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!inodes_.PathOf(number, path, &type))
            return -ESTALE;
    }
    if (int result = tree_.Resolve(path.empty() ? "/" : path.c_str(), node); result != 0)
        return result;
    // Something of another kind there now: the kernel's number is of the
    // thing that was, and the path is looked up again.
    if (number != RootNumber && ShownType(node) != type)
        return -ESTALE;
    return 0;
}

int MountFileSystem::PathOf(uint64_t number, std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inodes_.PathOf(number, path) ? 0 : -ESTALE;
}

uint64_t MountFileSystem::Remember(uint64_t parent, const std::string& name, const TreeNode& node,
                                   const struct stat& status) {
    uint64_t number = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        number = inodes_.Remember(parent, name, IdentityOf(node.real, status.st_mode));
    }
    if (number != 0 && node.kind == TreeNode::Kind::Folder && watching_)
        watch_.Watch(node.realPath);
    return number;
}

void MountFileSystem::Forget(uint64_t number, uint64_t count) {
    std::string path;
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        last = inodes_.Forget(number, count, path);
        listings_.erase(number);
    }
    // A folder the kernel holds no more is watched no more.
    if (last && !tree_.sourceIsArchive() && watching_)
        watch_.Unwatch(tree_.source() + path);
}

bool MountFileSystem::Fresh(const std::string& path, const TreeNode& node) const {
    if (!watching_)
        return false;
    if (tree_.sourceIsArchive())
        return watch_.Watched(FolderOf(tree_.source()));
    if (path.empty())
        return watch_.Watched(tree_.source());
    // A source folder's own listing is kept only while it is watched too.
    if (node.kind == TreeNode::Kind::Folder && !watch_.Watched(node.realPath))
        return false;
    return watch_.Watched(FolderOf(node.realPath));
}

double MountFileSystem::EntryTime(bool fresh) const {
    return times_.entry >= 0 ? times_.entry : fresh ? KeptUntilChanged : 0;
}

double MountFileSystem::AttributeTime(bool fresh) const {
    return times_.attributes >= 0 ? times_.attributes : fresh ? KeptUntilChanged : 0;
}

std::shared_ptr<MountFileSystem::Listing> MountFileSystem::ListingOf(uint64_t number,
                                                                     bool fromStart) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!fromStart) {
        const auto found = listings_.find(number);
        if (found != listings_.end())
            return found->second;
    }
    return nullptr;
}

void MountFileSystem::KeepListing(uint64_t number, std::shared_ptr<Listing> listing) {
    std::lock_guard<std::mutex> lock(mutex_);
    while (listings_.size() >= ListingsKept)
        listings_.erase(listings_.begin());
    listings_[number] = std::move(listing);
}

void MountFileSystem::ListingDone(uint64_t number) {
    std::lock_guard<std::mutex> lock(mutex_);
    listings_.erase(number);
}

void MountFileSystem::Changed(const std::string& folder, const std::string& name) {
    const std::string real = folder + "/" + name;
    if (tree_.sourceIsArchive()) {
        if (real == tree_.source())
            DropAll();
        return;
    }
    if (real.compare(0, tree_.source().size() + 1, tree_.source() + "/") != 0)
        return;
    const std::string path = MountPathOf(real);
    Drop(path);
    if (tree_.showsArchiveFiles())
        Drop(path + MembersFolderSuffix);
    // The folder's listing and times.
    uint64_t folderNumber = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        folderNumber = inodes_.NumberAt(FolderOf(path));
    }
    if (folderNumber != 0)
        fuse_lowlevel_notify_inval_inode(session_, folderNumber, 0, 0);
}

// Told to the kernel with no lock held: it may wait for requests under way,
// which need the lock.
void MountFileSystem::Drop(const std::string& path) {
    std::vector<StaleNode> stale;
    uint64_t parent = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stale = inodes_.DetachFrom(path);
        parent = inodes_.NumberAt(FolderOf(path));
    }
    const std::string name = NameIn(path);
    // The name, also one the kernel knows as missing; the kernel drops what
    // it keeps below it with it.
    if (parent != 0)
        fuse_lowlevel_notify_inval_entry(session_, parent, name.c_str(), name.size());
    // Open files keep their numbers: their bytes and attributes go too.
    for (const StaleNode& node : stale)
        fuse_lowlevel_notify_inval_inode(session_, node.number, 0, 0);
}

void MountFileSystem::DropAll() {
    std::vector<StaleNode> stale;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stale = inodes_.DetachFrom("");
    }
    for (const StaleNode& node : stale)
        if (node.parent != 0)
            fuse_lowlevel_notify_inval_entry(session_, node.parent, node.name.c_str(),
                                             node.name.size());
    for (const StaleNode& node : stale)
        fuse_lowlevel_notify_inval_inode(session_, node.number, 0, 0);
    fuse_lowlevel_notify_inval_inode(session_, RootNumber, 0, 0);
}

} // namespace quorlend::mount
