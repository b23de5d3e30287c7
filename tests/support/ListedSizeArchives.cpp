#include "tests/support/ListedSizeArchives.h"

#include "tests/support/ByteWriter.h"
#include "tests/support/DiffEncoder.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/SampleArchives.h"
#include "tests/support/SmssmEncoder.h"
#include "tests/support/SmssmWorkedExample.h"

namespace quorlend::testing {
namespace {

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes DiffImageOf(uint32_t width, uint32_t height, uint16_t bitCount) {
    DiffImage image;
    image.width = width;
    image.height = height;
    image.bitCount = bitCount;
    const uint32_t rowBytes = (width * bitCount + 7) / 8;
    for (uint32_t i = 0; i < rowBytes * height; ++i)
        image.pixels.push_back(uint8_t(i * 13));
    for (uint32_t i = 0; i < width * height; ++i)
        image.present.push_back(i % 4 != 2);
    return EncodeDiff(image);
}

// A DIFF header alone: width, height and bit count, then the 18 bytes that
// make it 32, and `tail` more bytes of operations.
Bytes DiffHeader(uint32_t width, uint32_t height, uint16_t bitCount, uint32_t tail) {
    ByteWriter out;
    out.Text("DIFF").Le32(width).Le32(height).Le16(bitCount).Fill(18, 0);
    for (uint32_t i = 0; i < tail; ++i)
        out.U8(i % 2);
    return out.bytes();
}

Bytes Acp(const Bytes& data) {
    LzwEncodeOptions options;
    options.acpForm = true;
    return LzwEncode(data, options);
}

// The LZW member forms both containers share, by name; damaged ones only
// where the container lists them (a BIN listing fails on them).
struct LzwForm {
    std::string name;
    Bytes stored;
    ListedSizeException exception = ListedSizeException::None;
};

std::vector<LzwForm> LzwForms(bool damaged) {
    const Bytes header = DiffHeader(10, 20, 24, 0);
    Bytes cut = LzwEncode(Bytes(3000, 'k'));
    cut.resize(7);
    std::vector<LzwForm> forms = {
        {"PLAIN", LzwEncode(Text("a plain member, a plain member"))},
        {"ACP", Acp(Text("an acp member, an acp member"))},
        {"DIFF24", LzwEncode(DiffImageOf(9, 5, 24))},
        {"DIFF32", Acp(DiffImageOf(7, 3, 32))},
        {"DIFF8", LzwEncode(DiffImageOf(11, 2, 8))},
        {"HEAD14", LzwEncode(Bytes(header.begin(), header.begin() + 14))},
        {"HEAD32", Acp(header)},
        {"HEAD33", LzwEncode(DiffHeader(10, 20, 24, 1))},
        {"DIFF15", LzwEncode(DiffHeader(10, 20, 15, 6))},
        // Pictures no BMP file can hold are delivered as they decode: a size
        // past 32 bits, a negative width, a stride past 32 bits.
        {"HUGE", Acp(DiffHeader(65536, 65537, 32, 2))},
        {"NEGATIVE", Acp(DiffHeader(0xFFFFFFE0, 1, 32, 4))},
        {"WIDE", LzwEncode(DiffHeader(0x40000001, 3, 32, 2))},
        {"LONGDECL",
         [] {
             LzwEncodeOptions options;
             // More than the text, within what its 27 codes can produce (404).
             options.declaredSize = 300;
             return LzwEncode(Text("fewer bytes than declared"), options);
         }()},
        {"SHORTDECL",
         [] {
             LzwEncodeOptions options;
             options.declaredSize = 40;
             return LzwEncode(DiffImageOf(9, 5, 24), options);
         }()},
    };
    if (damaged) {
        forms.push_back({"CUT", cut});
        forms.push_back({"ZERO", LzwCodeWriter(0, false).Code('a', 9).Finish()});
        forms.push_back({"RANGE", LzwCodeWriter(40, false).Code(300, 9).Finish()});
        forms.push_back({"ACPCUT", Bytes{'a', 'c', 'p', 0, 0, 1}});
    }
    return forms;
}

ListedSizeArchive BinForms() {
    ListedSizeArchive archive{"forms.bin", {}, {}};
    std::vector<BinMember> members;
    for (const LzwForm& form : LzwForms(false)) {
        if (form.exception != ListedSizeException::None)
            archive.exceptions.push_back({uint32_t(members.size()), form.exception});
        members.push_back({form.name, form.stored});
    }
    archive.bytes = WriteBinArchive(members);
    return archive;
}

ListedSizeArchive VctForms() {
    ListedSizeArchive archive{"forms.vct", {}, {}};
    std::vector<VctMember> members;
    for (const LzwForm& form : LzwForms(true)) {
        if (form.exception != ListedSizeException::None)
            archive.exceptions.push_back({uint32_t(members.size()), form.exception});
        members.push_back({form.name, "DAT", form.stored});
    }
    archive.bytes = WriteVctArchive(members, 2);
    return archive;
}

// A chain of three, a picture whose rows need padding, and the worked example.
ListedSizeArchive SmssmForms() {
    const SmssmPixels base = MakePhotoLikePixels(4, 3, 21);
    const SmssmPixels changed = MakeChangedPixels(base, 22);
    const SmssmPixels again = MakeChangedPixels(changed, 23);
    return {
        "forms.dat",
        WriteSmssmArchive(
            {{EncodeSmssmFullPicture(base), 0},
             {EncodeSmssmDifferencePicture(base, changed), 1},
             {EncodeSmssmDifferencePicture(changed, again), 2},
             {EncodeSmssmFullPicture(MakePhotoLikePixels(2, 2, 24), {}, {0, 15, 9}), 0},
             {SmssmWorkedExampleMember(), 0},
             {EncodeSmssmFullPicture(MakePhotoLikePixels(1, 1, 25), {}, {0, 65535, 65535}), 0}}),
        {{5, ListedSizeException::WrappedSize}}};
}

// Two records at one position: the second sees only the first bytes of the
// DIFF image, too few to decode its magic, and is listed with the declared
// size; extraction by position delivers the first, a BMP file.
ListedSizeArchive BinSharedPosition() {
    const Bytes stored = LzwEncode(DiffImageOf(9, 5, 24));
    ByteWriter out;
    out.Text("ACPXPK01").Le32(2);
    out.Field("FIRST", 32).Le32(92).Le32(uint32_t(stored.size()));
    out.Field("ALIAS", 32).Le32(92).Le32(5);
    out.Bytes(stored);
    return {"shared.bin", out.bytes(), {}};
}

ListedSizeArchive VafForms() {
    return {"forms.vaf",
            WriteVafArchive({MakeGradientBmp(5, 3), MakeToneWav(50), Bytes{}, Text("text member")}),
            {{2, ListedSizeException::EmptyVafMember}}};
}

} // namespace

const char* Describe(ListedSizeException exception) {
    switch (exception) {
    case ListedSizeException::None:
        return "none";
    case ListedSizeException::WrappedSize:
        return "a BMP size past 32 bits";
    case ListedSizeException::EmptyVafMember:
        return "an empty VAF member";
    }
    return "?";
}

std::vector<ListedSizeArchive> ListedSizeArchives() {
    std::vector<ListedSizeArchive> archives = {SmssmForms(), VafForms(), BinForms(), VctForms(),
                                               BinSharedPosition()};
    for (const SampleArchive& sample : SampleArchives())
        archives.push_back({"sample-" + sample.fileName, sample.bytes, {}});
    return archives;
}

} // namespace quorlend::testing
