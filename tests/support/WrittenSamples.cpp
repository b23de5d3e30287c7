/*
 * Builds one archive of each kind in memory through the library's writers. Text, noise and sprites
 * are made first, ArchiveMember lists then point at them, and each list goes to its writer; BIN
 * and VCT share one list.
 */
#include "tests/support/WrittenSamples.h"

#include "formats/BinWriter.h"
#include "formats/SmssmWriter.h"
#include "formats/VafWriter.h"
#include "formats/VctWriter.h"
#include "tests/support/SampleData.h"

#include <string>

namespace quorlend::testing {
namespace {

Bytes Text() {
    std::string text;
    for (int i = 1; i <= 60; ++i)
        text += "Line " + std::to_string(i) + " of a member the library's writer packed.\n";
    return Bytes(text.begin(), text.end());
}

// RGBA rows top to bottom; a disc painted, the rest with alpha 0.
Bytes Sprite(uint32_t width, uint32_t height, uint32_t seed) {
    Bytes rgba(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            const int dx = int(x) - int(width / 2), dy = int(y) - int(height / 2);
            // The seed shifts only red and green, wrapping past 255, so sprites of one size with
            // different seeds share blue and alpha.
            p[0] = uint8_t(x * 5 + seed);
            p[1] = uint8_t(y * 3 + seed);
            p[2] = uint8_t((x ^ y) * 2);
            // The disc's squared radius is a fifth of the squared width: for 45 it is 405, a
            // radius of about 20. At height 37 that reaches beyond the top and bottom rows.
            p[3] = dx * dx + dy * dy <= int(width * width / 5) ? 255 : 0;
        }
    return rgba;
}

// Keeps a pointer to the caller's bytes, so they must outlive the member.
ArchiveMember Member(const char* name, MemberStorage storage, const Bytes& bytes) {
    ArchiveMember member;
    member.name = name;
    member.storage = storage;
    member.bytes = bytes.data();
    member.size = uint32_t(bytes.size());
    return member;
}

ArchiveMember PictureMember(const char* name, MemberStorage storage, uint32_t width,
                            uint32_t height, const Bytes& rgba, uint32_t base = NoBaseMember) {
    ArchiveMember member = Member(name, storage, {});
    // The empty Bytes passed to Member is gone after that statement, so its pointer must not stay.
    // The pixels come through picture, which points into the caller's rgba.
    member.bytes = nullptr;
    member.size = 0;
    member.picture = PictureSource{width, height, rgba.data()};
    member.base = base;
    return member;
}

} // namespace

std::vector<SampleArchive> WrittenSampleArchives() {
    // These buffers are named locals because the member lists below hold pointers into them until
    // the writers have run.
    const Bytes text = Text();
    const Bytes noise = RandomBytes(5000, 20);
    const Bytes sprite = Sprite(45, 37, 3);
    // Two bytes per character before the dot. The second bytes (0x65, 0x4C, 0x58, 0x67) are also
    // ASCII letters, so changing case byte by byte would spoil the name.
    const char* cp932 = "\x83\x65\x83\x4c\x83\x58\x83\x67.TXT"; // katakana "tekisuto"
    const Bytes base = Sprite(70, 52, 1), first = Sprite(70, 52, 9), second = Sprite(70, 52, 17);

    const MemberStorage packed = MemberStorage::Packed, diff = MemberStorage::Diff;
    // BIN and VCT hold the same members, each packed in its kind's form.
    const std::vector<ArchiveMember> packedFiles = {
        Member("SCRIPT.TXT", packed, text), Member("NOISE.DAT", packed, noise),
        Member(cp932, packed, text), PictureMember("SPRITE.BMP", diff, 45, 37, sprite)};
    const std::vector<ArchiveMember> vaf = {Member("", MemberStorage::Stored, noise),
                                            Member("", MemberStorage::Stored, text)};
    // The last argument is the base's index in this list, so the order matters. Member 2 builds on
    // 1, itself a difference on 0, which makes a chain of two steps.
    const std::vector<ArchiveMember> smssm = {
        PictureMember("", MemberStorage::SmssmFull, 70, 52, base),
        PictureMember("", MemberStorage::SmssmDifference, 70, 52, first, 0),
        PictureMember("", MemberStorage::SmssmDifference, 70, 52, second, 1),
        PictureMember("", MemberStorage::SmssmFull, 45, 37, sprite)};
    return {{"written.bin", WriteArchiveOrStop(quorlend::WriteBinArchive, packedFiles)},
            {"written.vct", WriteArchiveOrStop(quorlend::WriteVctArchive, packedFiles)},
            {"written.vaf", WriteArchiveOrStop(quorlend::WriteVafArchive, vaf)},
            {"written.dat", WriteArchiveOrStop(quorlend::WriteSmssmArchive, smssm)}};
}

} // namespace quorlend::testing
