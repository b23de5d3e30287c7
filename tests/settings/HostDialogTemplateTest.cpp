// Dialog template 101 as it is stored in the built QUORLEND.SPI, read field
// by field from the resource bytes (the module is mapped as data, so it is
// not attached and the registry is not touched).
#include "tests/win32/HostModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorlend::host {
namespace {

// Reads the little-endian fields of an extended dialog template, never past
// its end; a read past the end marks the reader as failed and gives zeros.
class TemplateReader {
public:
    // `size` counts bytes from `bytes`; the reader keeps only the pointer, so the mapped module
    // must stay loaded while it is used.
    TemplateReader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    bool failed() const { return failed_; }
    uint16_t Word() {
        if (size_ - offset_ < 2) {
            failed_ = true;
            return 0;
        }
        // The shift binds tighter than the or, so the bytes C0 01 give 0x01C0.
        uint16_t v = uint16_t(bytes_[offset_] | bytes_[offset_ + 1] << 8);
        offset_ += 2;
        return v;
    }
    uint32_t Dword() {
        // The low word is read in a statement of its own because the operands of `|` have no fixed
        // order. The dialog style is stored as 0x01C0 then 0x90C8 and gives 0x90C801C0.
        uint32_t low = Word();
        return low | uint32_t(Word()) << 16;
    }
    int16_t Short() { return int16_t(Word()); }
    std::u16string Text() {
        std::u16string text;
        // A failed `Word` returns 0 as well, so the loop ends on a cut text too. The terminator is
        // consumed but not stored, which leaves the reader on the field after the text.
        for (uint16_t c = Word(); c != 0 && !failed_; c = Word())
            text.push_back(char16_t(c));
        return text;
    }
    // A name or ordinal field: 0xFFFF then an ordinal, or a string.
    std::u16string NameOrOrdinal(uint16_t* ordinal) {
        *ordinal = 0;
        // Only peeks, without moving the offset: if this is a string, `Text` must still see its
        // first character. An absent name is a single zero word, so it comes back as an empty text
        // with ordinal 0.
        if (size_ - offset_ >= 2 && bytes_[offset_] == 0xFF && bytes_[offset_ + 1] == 0xFF) {
            Word();
            *ordinal = Word();
            return u"";
        }
        return Text();
    }
    // Rounds up to a multiple of four, counted from the start of the template: 46 becomes 48, and
    // 48 stays.
    void AlignToDword() { offset_ = (offset_ + 3) & ~size_t(3); }
    size_t offset() const { return offset_; }

private:
    const uint8_t* bytes_;
    size_t size_;
    size_t offset_ = 0;
    bool failed_ = false;
};

struct Control {
    uint32_t id;
    uint16_t classAtom; // 0x80 button, 0x81 edit, 0x82 static
    uint32_t style;
    int16_t x, y, cx, cy;
    std::u16string text;
};

// The comparison of two control lists with EXPECT_EQ rests on this operator; a field left out here
// would go unchecked.
bool operator==(const Control& a, const Control& b) {
    return a.id == b.id && a.classAtom == b.classAtom && a.style == b.style && a.x == b.x &&
           a.y == b.y && a.cx == b.cx && a.cy == b.cy && a.text == b.text;
}

// GoogleTest prints controls through this when the lists differ. The id is shown as signed, so
// `NoId` reads as -1, and std::dec has to undo std::hex before the coordinates.
std::ostream& operator<<(std::ostream& out, const Control& c) {
    out << "{id " << int32_t(c.id) << ", class 0x" << std::hex << c.classAtom << ", style 0x"
        << c.style << std::dec << ", " << c.x << "," << c.y << " " << c.cx << "x" << c.cy
        << ", text \"";
    for (char16_t ch : c.text)
        out << (ch < 0x80 ? char(ch) : '?');
    return out << "\"}";
}

constexpr uint16_t ButtonClass = 0x80, EditClass = 0x81, StaticClass = 0x82;
constexpr uint32_t Child = WS_CHILD | WS_VISIBLE;
constexpr uint32_t Label = Child | WS_GROUP | SS_LEFT;
constexpr uint32_t Field = Child | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL | ES_NUMBER;
// The id -1 of a control nobody addresses, as the 32-bit id field of an extended template holds
// it.
constexpr uint32_t NoId = 0xFFFFFFFF;

class HostDialogTemplate : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryExA(ModulePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module_, nullptr) << "error " << GetLastError();
    }
    void TearDown() override {
        // TearDown runs even when the assertion in SetUp failed, and the handle is null then.
        if (module_)
            FreeLibrary(module_);
    }
    HMODULE module_ = nullptr;
};

TEST_F(HostDialogTemplate, IsTheJapaneseExtendedTemplate101) {
    HRSRC found =
        FindResourceExA(module_, MAKEINTRESOURCEA(5) /* RT_DIALOG */, MAKEINTRESOURCEA(101),
                        MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
    ASSERT_NE(found, nullptr) << "no dialog 101 in language 1041";
    // The primary language 0x11 plus the sublanguage 1 shifted left by 10 gives 17 + 1024 = 1041.
    EXPECT_EQ(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT), 1041);
    HGLOBAL loaded = LoadResource(module_, found);
    ASSERT_NE(loaded, nullptr);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
    TemplateReader r(bytes, SizeofResource(module_, found));

    // Each read moves the reader on, so these lines must stay in the order of the stored fields.
    // They use EXPECT rather than ASSERT, so one wrong value does not hide the later ones.
    EXPECT_EQ(r.Word(), 1u) << "dlgVer";
    EXPECT_EQ(r.Word(), 0xFFFFu) << "signature of an extended template";
    EXPECT_EQ(r.Dword(), 0u) << "helpID";
    EXPECT_EQ(r.Dword(), 0x00010004u) << "exStyle";
    EXPECT_EQ(r.Dword(), 0x90C801C0u) << "style";
    const uint16_t controlCount = r.Word();
    EXPECT_EQ(controlCount, 9u);
    EXPECT_EQ(r.Short(), 0);
    EXPECT_EQ(r.Short(), 0);
    EXPECT_EQ(r.Short(), 187);
    EXPECT_EQ(r.Short(), 71);
    uint16_t ordinal = 0;
    EXPECT_EQ(r.NameOrOrdinal(&ordinal), u"") << "menu";
    EXPECT_EQ(ordinal, 0u);
    EXPECT_EQ(r.NameOrOrdinal(&ordinal), u"") << "window class";
    EXPECT_EQ(ordinal, 0u);
    EXPECT_EQ(r.Text(), u"Quorlend Configurations");
    // The font fields follow the title because the style has the DS_SETFONT bit (0x40); without it
    // the controls would start here.
    EXPECT_EQ(r.Word(), 9u) << "point size";
    EXPECT_EQ(r.Word(), 0u) << "weight";
    // Two single-byte fields read as one word: italic is the low byte, the character set the high
    // one, so 0x0100 means 0 and 1.
    uint16_t italicAndCharset = r.Word();
    EXPECT_EQ(italicAndCharset & 0xFF, 0u) << "italic";
    EXPECT_EQ(italicAndCharset >> 8, 1u) << "character set";
    // ＭＳ Ｐゴシック: full-width M, S, an ASCII blank, full-width P, then katakana.
    EXPECT_EQ(r.Text(), std::u16string(u"\uFF2D\uFF33\u0020\uFF30\u30B4\u30B7\u30C3\u30AF"));

    // In stored order, which is also the tab order; the vectors compare position by position.
    const std::vector<Control> expected = {
        {NoId, StaticClass, Label, 7, 7, 103, 8, u"Background Color for DIFF Format"},
        {NoId, StaticClass, Label, 7, 19, 15, 8, u"&Blue:"},
        {1003, EditClass, Field, 27, 16, 40, 14, u""},
        {NoId, StaticClass, Label, 7, 36, 19, 8, u"&Green:"},
        {1004, EditClass, Field, 27, 33, 40, 14, u""},
        {NoId, StaticClass, Label, 7, 53, 14, 8, u"&Red:"},
        {1005, EditClass, Field, 27, 50, 40, 14, u""},
        {IDOK, ButtonClass, Child | WS_TABSTOP | BS_DEFPUSHBUTTON, 130, 7, 50, 14, u"&OK"},
        {IDCANCEL, ButtonClass, Child | WS_TABSTOP | BS_PUSHBUTTON, 130, 24, 50, 14, u"&Cancel"},
    };
    std::vector<Control> controls;
    for (uint16_t i = 0; i < controlCount && !r.failed(); ++i) {
        // Controls start on a four-byte boundary, but their texts vary in length. The "&Green:"
        // control takes 24 fixed bytes, 4 for the class, 16 for the text and 2 for the creation
        // data size, 46 in all, so two bytes of padding follow.
        r.AlignToDword();
        Control c;
        EXPECT_EQ(r.Dword(), 0u) << "helpID of control " << i;
        EXPECT_EQ(r.Dword(), 0u) << "exStyle of control " << i;
        c.style = r.Dword();
        c.x = r.Short();
        c.y = r.Short();
        c.cx = r.Short();
        c.cy = r.Short();
        c.id = r.Dword();
        EXPECT_EQ(r.NameOrOrdinal(&c.classAtom), u"") << "class of control " << i;
        uint16_t textOrdinal = 0;
        c.text = r.NameOrOrdinal(&textOrdinal);
        EXPECT_EQ(textOrdinal, 0u);
        // This is the size of the creation data. The loop skips no such data, so a size other than
        // 0 would put the next control out of step.
        EXPECT_EQ(r.Word(), 0u) << "creation data of control " << i;
        controls.push_back(c);
    }
    EXPECT_FALSE(r.failed()) << "the template ends early, at byte " << r.offset();
    EXPECT_EQ(controls, expected);
}

} // namespace
} // namespace quorlend::host
