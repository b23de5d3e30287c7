#include "tools/mount/ArchiveView.h"

#include "tools/kit/FileNaming.h"
#include "tools/kit/MemberNames.h"
#include "tools/kit/PictureOutput.h"
#include "tools/kit/ShownText.h"
#include "tools/mount/MountLog.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>

namespace quorlend::mount {
namespace {

std::atomic<uint64_t> nextViewId{1};

// A member with nothing stored or nothing to deliver is an empty file under
// its own name, as extraction writes it.
bool ListedEmpty(const FileInfo& info) {
    return info.compsize == 0 || info.filesize == 0;
}

// What making a member holds at its fullest beside the members held already
// (and the decoder's work areas, which the cache counts always): the stored
// bytes and the member as delivered; for a DIFF sprite also its decoded
// picture, about the size of the BMP file made of it; for a PNG file also
// the picture's pixels and the file, each about the BMP's size again.
uint64_t MakingNeed(const FileInfo& info, MemberType type, const tool::PictureChoice& pictures) {
    uint64_t need = uint64_t(info.compsize) + info.filesize;
    if (type == MemberType::DiffSprite)
        need += info.filesize;
    if (pictures.png && tool::MayBecomePng(type))
        need += 2ull * info.filesize;
    return need;
}

} // namespace

ArchiveView::ArchiveView(const MemberSettings& settings, MemberCache& cache)
    : settings_(settings), cache_(cache), id_(nextViewId++) {}

Result ArchiveView::Open(const std::string& path, bool& recognised) {
    std::lock_guard<std::mutex> lock(mutex_);
    path_ = path;
    return archive_.Open(path.c_str(), &recognised);
}

const std::vector<MemberFile>* ArchiveView::Files() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (listed_)
        return &files_;
    try {
        std::vector<MemberFile> files(archive_.entryCount());
        std::unordered_map<std::string, uint32_t> byName;
        byName.reserve(files.size());
        tool::FolderNames names;
        for (uint32_t k = 0; k < files.size(); ++k) {
            const FileInfo& info = archive_.entries()[k].info;
            MemberType type = MemberType::Data;
            tool::FileEnding ending;
            if (!ListedEmpty(info)) {
                // A member whose first bytes cannot be read is data; reading
                // it says why.
                if (archive_.Classify(k, type) != ResultOk)
                    type = MemberType::Data;
                ending = tool::MemberFileEnding(type,
                                                settings_.pictures.png && tool::MayBecomePng(type));
            }
            const tool::Utf8Name utf8 = tool::NameToUtf8(info.filename, sizeof info.filename);
            files[k].name = names.Claim(
                tool::MemberFileName(utf8.text, info.position, ending.extension, ending.replaced));
            files[k].entryIndex = k;
            files[k].type = type;
            byName.emplace(files[k].name, k);
        }
        files_.swap(files);
        byName_.swap(byName);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    listed_ = true;
    return &files_;
}

const MemberFile* ArchiveView::Find(const std::string& name) {
    const std::vector<MemberFile>* files = Files();
    if (!files)
        return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : &(*files)[found->second];
}

uint64_t ArchiveView::SizeOf(const MemberFile& file) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto made = madeSizes_.find(file.entryIndex);
        if (made != madeSizes_.end())
            return made->second;
        const FileInfo& info = archive_.entries()[file.entryIndex].info;
        if (ListedEmpty(info))
            return 0;
        if (!settings_.pictures.png || !tool::MayBecomePng(file.type))
            return info.filesize;
    }
    MemberBytes bytes;
    if (Make(file, bytes) == 0)
        return bytes->size;
    std::lock_guard<std::mutex> lock(mutex_);
    return archive_.entries()[file.entryIndex].info.filesize;
}

bool ArchiveView::ListedAsEmpty(const MemberFile& file) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ListedEmpty(archive_.entries()[file.entryIndex].info);
}

bool ArchiveView::SizeNeedsMaking(const MemberFile& file) {
    if (!settings_.pictures.png || !tool::MayBecomePng(file.type))
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    return madeSizes_.count(file.entryIndex) == 0 &&
           !ListedEmpty(archive_.entries()[file.entryIndex].info);
}

int ArchiveView::Make(const MemberFile& file, MemberBytes& bytes) {
    bool kept = false;
    return MakeKept(file, bytes, kept);
}

int ArchiveView::MakeFor(const MemberFile& file, HeldMember& held, MemberBytes& bytes) {
    if ((bytes = held.Get()))
        return 0;
    bool kept = false;
    if (int result = MakeKept(file, bytes, kept); result != 0)
        return result;
    held.Hold(bytes, kept);
    return 0;
}

int ArchiveView::MakeKept(const MemberFile& file, MemberBytes& bytes, bool& kept) {
    const MemberKey key{id_, file.entryIndex};
    kept = true;
    if ((bytes = cache_.Find(key)))
        return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if ((bytes = cache_.Find(key))) // made while this thread waited
        return 0;
    try {
        return MakeLocked(file, bytes, kept);
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
}

int ArchiveView::MakeLocked(const MemberFile& file, MemberBytes& bytes, bool& kept) {
    // A PNG file's own size is known only once made: its picture's stands in.
    const FileInfo& info = archive_.entries()[file.entryIndex].info;
    const uint64_t need = MakingNeed(info, file.type, settings_.pictures);
    MemberCache::Room room = cache_.MakeRoom(need, std::max(info.compsize, info.filesize));
    // The making takes again about half of what was freed for it (its
    // blocks fit the holes of the members dropped only in part).
    cache_.GiveBackFreeMemory(need / 2);
    std::unique_ptr<MadeMember> made = std::make_unique<MadeMember>();
    MemberProblem problem = MemberProblem::None;
    const Result result =
        tool::MakeExtractedMember(archive_, file.entryIndex, file.type, settings_.context,
                                  settings_.pictures, made->file, &problem);
    room.Release(); // the work space is freed; the member counts once adopted
    if (result != ResultOk) {
        if (reported_.insert(file.entryIndex).second)
            LogLine("cannot read " + tool::QuotedText(file.name) + " from " +
                    tool::QuotedText(path_) + ": " + tool::MemberFailureText(result, problem));
        return -EIO; // also for a member too large to have memory for: it is damaged
    }
    if (made->file.png)
        made->file.delivered.Free(); // the PNG file is what is served
    else if (settings_.pictures.png && tool::MayBecomePng(file.type) &&
             reported_.insert(file.entryIndex).second)
        LogLine("cannot convert " + tool::QuotedText(file.name) + " from " +
                tool::QuotedText(path_) + " to PNG (" + made->file.notConverted +
                "); served as it is");
    made->size = made->file.size();
    made->bytes = made->size ? made->file.data() : nullptr;
    madeSizes_[file.entryIndex] = made->size;
    bytes = cache_.Adopt(std::move(made));
    kept = cache_.Keep({id_, file.entryIndex}, bytes);
    return 0;
}

} // namespace quorlend::mount
