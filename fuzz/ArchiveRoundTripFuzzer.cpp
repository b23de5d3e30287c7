// Every row's writer against the library's reader: members built from the
// input are written as the row stores files and pictures, and either the
// writer refuses the list and says which fault, or the archive it wrote is
// the row's kind, lists every member under its name and delivers exactly the
// bytes (or pixels) each was made from. Input: the row, then per member (at
// most 8) a byte of switches (bit 0 a picture, bit 1 an SMSSM difference
// picture on an earlier member, bit 2 a name from the input), the name's
// length and bytes when asked, two size bytes (bytes, or width and height of
// a picture) and the contents, zeros past the input's end.
#include "common/ByteOrder.h"
#include "common/MovableBlock.h"
#include "formats/Archive.h"
#include "formats/ArchiveKinds.h"
#include "fuzz/FuzzHost.h"
#include "fuzz/FuzzSeeds.h"
#include "payload/DiffToBmp.h"
#include "plugin/Settings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace quorlend;
using namespace quorlend::fuzz;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t MostMembers = 8;
constexpr uint32_t LargestPictureSide = 32;
constexpr uint32_t LargestFile = 4096;

struct MemberMade {
    std::string name;
    Bytes bytes; // the file's bytes, or a picture's RGBA pixels
    ArchiveMember member;
};

// Reads the input front to back; past its end every byte is 0.
class InputReader {
public:
    InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool AtEnd() const { return at_ >= size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    Bytes Take(size_t count) {
        Bytes bytes(count, 0);
        const size_t have = std::min(count, size_ - std::min(at_, size_));
        if (have > 0)
            std::memcpy(bytes.data(), data_ + at_, have);
        at_ += have;
        return bytes;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

std::vector<MemberMade> MakeMembers(const ArchiveKindInfo& row, InputReader& input) {
    std::vector<MemberMade> made;
    made.reserve(MostMembers);
    while (!input.AtEnd() && made.size() < MostMembers) {
        const uint8_t switches = input.Byte();
        MemberMade m;
        ArchiveMember& member = m.member;
        const uint32_t index = uint32_t(made.size());
        if (switches & 4) {
            const Bytes name = input.Take(input.Byte() % 40);
            m.name.assign(name.begin(), std::find(name.begin(), name.end(), 0));
        } else {
            m.name = "M" + std::to_string(index) + ".DAT";
        }
        const bool picture = (switches & 1) != 0 || row.fileStorage == MemberStorage::SmssmFull;
        member.storage = picture ? row.pictureStorage : row.fileStorage;
        if (member.storage == MemberStorage::SmssmFull && (switches & 2) && index > 0) {
            member.storage = MemberStorage::SmssmDifference;
            member.base = (switches >> 3) % index;
        }
        const uint8_t first = input.Byte(), second = input.Byte();
        if (member.storage == MemberStorage::Stored || member.storage == MemberStorage::Packed) {
            m.bytes = input.Take((first | uint32_t(second) << 8) % (LargestFile + 1));
        } else {
            uint32_t width = 1 + first % LargestPictureSide,
                     height = 1 + second % LargestPictureSide;
            if (member.storage == MemberStorage::SmssmDifference) {
                width = made[member.base].member.picture.width;
                height = made[member.base].member.picture.height;
            }
            m.bytes = input.Take(size_t(width) * height * 4);
            member.picture.width = width;
            member.picture.height = height;
        }
        made.push_back(std::move(m));
    }
    for (MemberMade& m : made) {
        m.member.name = m.name.c_str();
        m.member.bytes = m.bytes.data();
        m.member.size = uint32_t(m.bytes.size());
        m.member.picture.rgba = m.bytes.data();
    }
    return made;
}

// The colour a delivered BMP file (24 or 32 bits, rows bottom up) shows at
// (x, y), y counted from the top: red, green, blue.
void BmpPixel(const uint8_t* bmp, uint32_t x, uint32_t y, uint8_t rgb[3]) {
    const uint32_t width = LoadLe32(bmp + 18), height = LoadLe32(bmp + 22);
    const uint32_t pixelSize = uint32_t(bmp[28]) / 8;
    const uint32_t stride = (width * pixelSize + 3) & ~3u;
    const uint8_t* p =
        bmp + LoadLe32(bmp + 10) + size_t(stride) * (height - 1 - y) + size_t(x) * pixelSize;
    rgb[0] = p[2];
    rgb[1] = p[1];
    rgb[2] = p[0];
}

void CheckPicture(const ArchiveMember& member, const uint8_t* bmp, uint32_t size) {
    const PictureSource& picture = member.picture;
    Require(size >= 54 && bmp[0] == 'B' && bmp[1] == 'M', "a picture delivered as no BMP file");
    Require(LoadLe32(bmp + 18) == picture.width && LoadLe32(bmp + 22) == picture.height,
            "a picture delivered at another size");
    const uint32_t pixelSize = uint32_t(bmp[28]) / 8;
    Require(pixelSize == 3 || pixelSize == 4, "a picture delivered in another pixel form");
    const uint32_t stride = (picture.width * pixelSize + 3) & ~3u;
    Require(uint64_t(LoadLe32(bmp + 10)) + uint64_t(stride) * picture.height <= size,
            "a BMP file shorter than its pixels");
    const uint8_t background[3] = {uint8_t(DefaultBackgroundColor >> 16),
                                   uint8_t(DefaultBackgroundColor >> 8),
                                   uint8_t(DefaultBackgroundColor)};
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint8_t* want = picture.rgba + (size_t(y) * picture.width + x) * 4;
            const bool unpainted = member.storage == MemberStorage::Diff && want[3] == 0;
            uint8_t got[3];
            BmpPixel(bmp, x, y, got);
            Require(std::memcmp(got, unpainted ? background : want, 3) == 0,
                    "a picture delivers other pixels");
        }
}

// Packed bytes that spell a DIFF image a BMP file can hold are delivered as
// that BMP file, as every member whose decoded bytes are one.
bool DeliveredAsBmp(const ArchiveMember& member) {
    uint32_t bmpSize = 0;
    return member.storage == MemberStorage::Packed && IsDiffImage(member.bytes, member.size) &&
           DiffBmpFileSize(member.bytes, bmpSize);
}

void CheckArchive(const ArchiveKindInfo& row, const std::string& path,
                  const std::vector<MemberMade>& made) {
    Archive archive;
    const Result opened = archive.Open(path.c_str());
    if (opened == ResultNoMemory)
        return;
    Require(opened == ResultOk, "the reader refuses a written archive");
    Require(&archive.kind() == &row, "a written archive read as another kind");
    Require(archive.entryCount() == made.size(), "a written archive lists another count");
    const DecodingContext context{DefaultBackgroundColor};
    for (uint32_t i = 0; i < archive.entryCount(); ++i) {
        const ArchiveMember& member = made[i].member;
        const FileInfo& info = archive.entries()[i].info;
        if (row.namesMembers)
            Require(made[i].name == info.filename, "a member listed under another name");
        if (member.storage == MemberStorage::Stored && member.size == 0)
            continue; // an empty stored member: no block to deliver
        MovableBlock block;
        const Result extracted = archive.Extract(i, context, block);
        if (extracted == ResultNoMemory)
            continue;
        Require(extracted == ResultOk, "a written member is not delivered");
        const uint8_t* bytes = block.Lock();
        Require(bytes != nullptr, "a delivered block the caller cannot lock");
        if (member.storage == MemberStorage::Stored ||
            (member.storage == MemberStorage::Packed && !DeliveredAsBmp(member))) {
            Require(block.size() == member.size &&
                        std::memcmp(bytes, member.bytes, member.size) == 0,
                    "a member delivers other bytes than it was made from");
        } else if (member.storage != MemberStorage::Packed) {
            CheckPicture(member, bytes, block.size());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BeginInput();
    if (size < 1 || size > MaxInputSize)
        return 0;
    const ArchiveKindInfo& row = ArchiveKinds[data[0] % ArchiveKindCount];
    InputReader input(data + 1, size - 1);
    const std::vector<MemberMade> made = MakeMembers(row, input);
    std::vector<ArchiveMember> members;
    for (const MemberMade& m : made)
        members.push_back(m.member);
    {
        ArchiveLayout archive;
        WriteProblem problem;
        const Result written =
            row.write(members.data(), uint32_t(members.size()), archive, problem);
        if (written != ResultOk) {
            Require(written == ResultUnknownFormat || written == ResultNoMemory,
                    "a writer's refusal with an unexpected code");
            Require(problem.fault != WriteFault::None, "a writer's refusal without its fault");
            Require(problem.member == NoBaseMember || problem.member < members.size(),
                    "a refusal about a member the list lacks");
            return 0;
        }
        const std::string fileName = "written" + KindExtension(row.name);
        CheckArchive(row, WriteInputFile(archive.data(), archive.size(), fileName.c_str()), made);
    }
    RequireNothingAlive();
    return 0;
}
