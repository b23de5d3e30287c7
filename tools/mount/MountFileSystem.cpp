#include "tools/mount/MountFileSystem.h"

#include "tools/mount/FuseVersion.h"

#include <fuse.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quorlend::mount {
namespace {

SourceTree& Tree() {
    return *static_cast<SourceTree*>(fuse_get_context()->private_data);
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

int GetAttributes(const char* path, struct stat* status, fuse_file_info*) {
    TreeNode node;
    if (int result = Tree().Resolve(path, node); result != 0)
        return result;
    try {
        Tree().Attributes(node, *status);
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
    return 0;
}

int ReadLink(const char* path, char* buffer, size_t size) {
    TreeNode node;
    if (int result = Tree().Resolve(path, node); result != 0)
        return result;
    if (node.kind != TreeNode::Kind::Link || size == 0)
        return -EINVAL;
    const ssize_t length = ::readlink(node.realPath.c_str(), buffer, size - 1);
    if (length < 0)
        return -errno;
    buffer[length] = '\0';
    return 0;
}

// A folder as it was when it was opened: the kernel reads it in pieces,
// each from the place (offset) the one before ended, so every piece must
// come from the same listing. An archive's members come from its view's
// list, which does not change; a source folder's entries are taken at once.
struct OpenFolder {
    TreeNode folder;
    std::vector<std::pair<std::string, TreeNode>> entries; // a source folder's
};

OpenFolder* OpenFolderOf(const fuse_file_info* info) {
    return reinterpret_cast<OpenFolder*>(uintptr_t(info->fh));
}

int OpenFolderAt(const char* path, fuse_file_info* info) {
    std::unique_ptr<OpenFolder> open(new (std::nothrow) OpenFolder);
    if (!open)
        return -ENOMEM;
    if (int result = Tree().Resolve(path, open->folder); result != 0)
        return result;
    if (open->folder.kind == TreeNode::Kind::Folder) {
        const int result = Tree().List(open->folder, [&](const std::string& name, TreeNode& node) {
            open->entries.emplace_back(name, std::move(node));
        });
        if (result != 0)
            return result;
    } else if (open->folder.kind != TreeNode::Kind::ArchiveFolder) {
        return -ENOTDIR;
    } else if (!open->folder.view) {
        // Indexed now unless the index kept is still of this file.
        try {
            open->folder.view = Tree().ViewOf(open->folder.realPath);
        } catch (const std::bad_alloc&) {
            return -ENOMEM;
        }
    }
    info->fh = uint64_t(uintptr_t(open.release()));
    return 0;
}

// Hands one entry to FUSE with its attributes where they cost nothing, so
// that the kernel need not ask for each (readdirplus): a PNG file's size is
// known only once it is made, so listing its folder leaves that to its
// first stat. False when the kernel's buffer is full.
bool AddEntry(void* buffer, fuse_fill_dir_t fill, const std::string& name, TreeNode& node,
              off_t next, bool plus) {
    struct stat status = {};
    const bool cheap =
        node.kind != TreeNode::Kind::Member || !node.view->SizeNeedsMaking(*node.member);
    if (plus && cheap) {
        Tree().Attributes(node, status);
        return fill(buffer, name.c_str(), &status, next, FUSE_FILL_DIR_PLUS) == 0;
    }
    status.st_mode = node.kind == TreeNode::Kind::ArchiveFolder ? S_IFDIR : node.real.st_mode;
    if (node.kind == TreeNode::Kind::Member)
        status.st_mode = S_IFREG;
    return fill(buffer, name.c_str(), &status, next, fuse_fill_dir_flags(0)) == 0;
}

// Entry k of the listing ("." is 0, ".." is 1) is given with offset k + 1,
// the place the next piece starts from.
int ReadFolder(const char*, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info* info,
               fuse_readdir_flags flags) {
    OpenFolder& open = *OpenFolderOf(info);
    const bool plus = (flags & FUSE_READDIR_PLUS) != 0;
    uint64_t k = offset < 0 ? 0 : uint64_t(offset);
    const char* const dots[] = {".", ".."};
    for (; k < 2; ++k)
        if (fill(buffer, dots[k], nullptr, off_t(k + 1), fuse_fill_dir_flags(0)) != 0)
            return 0;
    try {
        if (open.folder.kind == TreeNode::Kind::Folder) {
            for (; k - 2 < open.entries.size(); ++k) {
                auto& [name, node] = open.entries[k - 2];
                if (!AddEntry(buffer, fill, name, node, off_t(k + 1), plus))
                    return 0;
            }
            return 0;
        }
        if (!open.folder.view)
            return 0; // an archive no more: shown empty
        const std::vector<MemberFile>* files = open.folder.view->Files();
        if (!files)
            return -ENOMEM;
        TreeNode node = open.folder;
        node.kind = TreeNode::Kind::Member;
        for (; k - 2 < files->size(); ++k) {
            const MemberFile& file = (*files)[k - 2];
            node.member = &file;
            if (!AddEntry(buffer, fill, file.name, node, off_t(k + 1), plus))
                return 0;
        }
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
    return 0;
}

int ReleaseFolder(const char*, fuse_file_info* info) {
    delete OpenFolderOf(info);
    return 0;
}

int Open(const char* path, fuse_file_info* info) {
    if ((info->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    TreeNode node;
    if (int result = Tree().Resolve(path, node); result != 0)
        return result;
    std::unique_ptr<OpenFile> file(new (std::nothrow) OpenFile);
    if (!file)
        return -ENOMEM;
    switch (node.kind) {
    case TreeNode::Kind::File:
        file->descriptor = ::open(node.realPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (file->descriptor < 0)
            return -errno;
        break;
    case TreeNode::Kind::Member:
        file->view = node.view;
        file->member = node.member;
        // The kernel reads nothing of a file of size 0: a member listed
        // empty is read through, so that one that cannot be made says so.
        info->direct_io = node.view->ListedAsEmpty(*node.member);
        break;
    default:
        return -EISDIR;
    }
    info->fh = uint64_t(uintptr_t(file.release()));
    info->keep_cache = 0; // a member of a replaced archive must be read anew
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info) {
    OpenFile& file = *OpenFileOf(info);
    if (offset < 0)
        return -EINVAL;
    if (file.descriptor >= 0) {
        const ssize_t count = ::pread(file.descriptor, buffer, size, offset);
        return count < 0 ? -errno : int(count);
    }
    MemberBytes bytes; // held for this read only
    {
        std::lock_guard<std::mutex> lock(file.mutex);
        if (int result = file.view->MakeFor(*file.member, file.held, bytes); result != 0)
            return result;
    }
    if (uint64_t(offset) >= bytes->size)
        return 0;
    const size_t count = std::min<uint64_t>(size, bytes->size - uint64_t(offset));
    std::memcpy(buffer, bytes->bytes + offset, count);
    return int(count);
}

int Release(const char*, fuse_file_info* info) {
    delete OpenFileOf(info);
    return 0;
}

void* Init(fuse_conn_info* connection, fuse_config*) {
    // Attributes come with every listing, so the kernel need not switch to
    // plain listings when a program reads names alone: a later "ls -l" then
    // finds every entry known instead of looking each one up.
    connection->want &= ~FUSE_CAP_READDIRPLUS_AUTO;
    return fuse_get_context()->private_data;
}

fuse_operations MakeOperations() {
    fuse_operations operations = {};
    operations.init = Init;
    operations.getattr = GetAttributes;
    operations.readlink = ReadLink;
    operations.opendir = OpenFolderAt;
    operations.readdir = ReadFolder;
    operations.releasedir = ReleaseFolder;
    operations.open = Open;
    operations.read = Read;
    operations.release = Release;
    return operations;
}

const fuse_operations operations = MakeOperations();

} // namespace

const fuse_operations& MountOperations() {
    return operations;
}

} // namespace quorlend::mount
