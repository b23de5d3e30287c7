// The sheet's canvas on Windows: a GDI DIB section, pictures scaled by
// StretchDIBits in halftone mode, each line of text drawn by DrawTextW in
// the first font that has all its characters: Yu Gothic UI, Meiryo or MS UI
// Gothic (the Japanese fonts of Windows 10, Vista and XP), the system's own
// message font, then every installed font in the order the system lists
// them.
#include "tools/kit/SheetCanvas.h"

#include "platform/Wtf8.h"
#include "tools/kit/ContactSheet.h"
#include "tools/kit/PngFile.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace quorlend::tool {
namespace {

// Fonts a Windows machine has for Japanese and Latin names, newest first.
constexpr const wchar_t* PreferredFonts[] = {L"Yu Gothic UI", L"Meiryo", L"MS UI Gothic"};
constexpr int NamePixels = 13, DetailPixels = 11, HeaderPixels = 16;
constexpr uint32_t NameColour = 0x202020, DetailColour = 0x606060;
constexpr wchar_t Ellipsis = 0x2026;

COLORREF Colour(uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

struct DcFree {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
struct ObjectFree {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using Dc = std::unique_ptr<std::remove_pointer_t<HDC>, DcFree>;
using Bitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, ObjectFree>;
using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, ObjectFree>;

int CALLBACK AddFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM list) {
    // '@' names are the same fonts turned for vertical text.
    if (font->lfFaceName[0] != L'@')
        reinterpret_cast<std::vector<std::wstring>*>(list)->push_back(font->lfFaceName);
    return 1;
}

// The preferred fonts that are installed, the font the system writes its
// own messages in, then every other installed family in the order the
// system lists them.
std::vector<std::wstring> FontFamilies(HDC dc) {
    std::vector<std::wstring> installed;
    LOGFONTW any{};
    any.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc, &any, AddFamily, LPARAM(&installed), 0);
    auto isInstalled = [&](const std::wstring& name) {
        return std::find(installed.begin(), installed.end(), name) != installed.end();
    };
    std::vector<std::wstring> families;
    auto add = [&](const std::wstring& name) {
        if (isInstalled(name) &&
            std::find(families.begin(), families.end(), name) == families.end())
            families.push_back(name);
    };
    for (const wchar_t* name : PreferredFonts)
        add(name);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        add(metrics.lfMessageFont.lfFaceName);
    for (const std::wstring& name : installed)
        add(name);
    return families;
}

// Wide text of WTF-8 (paths' names may hold lone surrogates).
std::wstring WideText(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    const uint32_t length = platform::DecodeWtf8(
        text.c_str(), reinterpret_cast<uint16_t*>(wide.data()), uint32_t(wide.size()));
    if (length == 0xFFFFFFFF)
        return std::wstring(text.begin(), text.end()); // not reached: the sheet's text is UTF-8
    wide.resize(length);
    return wide;
}

bool IsSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

} // namespace

const char SheetFontAdvice[] =
    "for Japanese names install a Japanese font (Windows: Settings, Time & language, Language)";

struct SheetCanvas::Drawing {
    Dc dc;
    Bitmap bitmap;
    uint32_t* pixels = nullptr; // width * height, top row first, 0x00RRGGBB
    uint32_t width = 0, height = 0;
    HGDIOBJ oldBitmap = nullptr, oldFont = nullptr;
    std::vector<std::wstring> families;
    std::map<std::pair<size_t, SheetText>, Font> fonts;

    ~Drawing() {
        if (oldFont)
            SelectObject(dc.get(), oldFont);
        if (oldBitmap)
            SelectObject(dc.get(), oldBitmap);
    }

    // The font of family k for this kind of text, made once; null when GDI
    // cannot make it.
    HFONT FontFor(size_t k, SheetText kind) {
        Font& font = fonts[{k, kind}];
        if (!font) {
            LOGFONTW wanted{};
            wanted.lfHeight = -(kind == SheetText::Header   ? HeaderPixels
                                : kind == SheetText::Detail ? DetailPixels
                                                            : NamePixels);
            wanted.lfWeight = kind == SheetText::Header ? FW_BOLD : FW_NORMAL;
            wanted.lfCharSet = DEFAULT_CHARSET;
            wanted.lfQuality = ANTIALIASED_QUALITY;
            wcsncpy(wanted.lfFaceName, families[k].c_str(), LF_FACESIZE - 1);
            font.reset(CreateFontIndirectW(&wanted));
        }
        return font.get();
    }

    // Characters of text that the font now selected lacks.
    uint32_t Missing(const std::wstring& text) {
        std::vector<WORD> glyphs(text.size());
        if (text.empty())
            return 0;
        if (GetGlyphIndicesW(dc.get(), text.c_str(), int(text.size()), glyphs.data(),
                             GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
            return uint32_t(text.size());
        uint32_t missing = 0;
        // A surrogate pair has no glyph index of its own here; DrawTextW
        // finds it a font, which this check cannot see.
        for (size_t k = 0; k < text.size(); ++k)
            if (glyphs[k] == 0xFFFF && !IsSurrogate(text[k]))
                ++missing;
        return missing;
    }

    // Selects the first font that has every character of text; returns how
    // many the chosen one lacks (all but the first font lack some: the first).
    uint32_t SelectFontFor(const std::wstring& text, SheetText kind) {
        uint32_t firstMissing = uint32_t(text.size());
        bool haveFirst = false;
        for (size_t k = 0; k < families.size(); ++k) {
            HFONT font = FontFor(k, kind);
            if (!font)
                continue;
            SelectObject(dc.get(), font);
            const uint32_t missing = Missing(text);
            if (missing == 0)
                return 0;
            if (!haveFirst) {
                haveFirst = true;
                firstMissing = missing;
            }
        }
        for (size_t k = 0; k < families.size(); ++k)
            if (HFONT font = FontFor(k, kind)) {
                SelectObject(dc.get(), font);
                return firstMissing;
            }
        SelectObject(dc.get(), GetStockObject(DEFAULT_GUI_FONT));
        return uint32_t(text.size());
    }
};

SheetCanvas::SheetCanvas() = default;
SheetCanvas::~SheetCanvas() = default;

bool SheetCanvas::Begin(uint32_t width, uint32_t height) {
    drawing_.reset();
    if (width == 0 || height == 0 || width > 32767 || height > 32767)
        return false;
    std::unique_ptr<Drawing> drawing(new (std::nothrow) Drawing);
    if (!drawing)
        return false;
    drawing->dc.reset(CreateCompatibleDC(nullptr));
    if (!drawing->dc)
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = LONG(width);
    info.bmiHeader.biHeight = -LONG(height); // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    drawing->bitmap.reset(
        CreateDIBSection(drawing->dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!drawing->bitmap || !bits)
        return false;
    drawing->pixels = static_cast<uint32_t*>(bits);
    drawing->width = width;
    drawing->height = height;
    drawing->oldBitmap = SelectObject(drawing->dc.get(), drawing->bitmap.get());
    drawing->oldFont = GetCurrentObject(drawing->dc.get(), OBJ_FONT);
    SetBkMode(drawing->dc.get(), TRANSPARENT);
    drawing->families = FontFamilies(drawing->dc.get());
    drawing_ = std::move(drawing);
    return true;
}

void SheetCanvas::Fill(uint32_t left, uint32_t top, uint32_t width, uint32_t height, uint32_t rgb) {
    GdiFlush(); // what GDI drew is in the pixels before they are written
    const uint32_t right = std::min(drawing_->width, left + width);
    const uint32_t bottom = std::min(drawing_->height, top + height);
    for (uint32_t y = top; y < bottom; ++y)
        std::fill(drawing_->pixels + size_t(y) * drawing_->width + left,
                  drawing_->pixels + size_t(y) * drawing_->width + std::max(left, right),
                  rgb & 0xFFFFFF);
}

bool SheetCanvas::DrawPicture(const Pixels& pixels, uint32_t left, uint32_t top, uint32_t width,
                              uint32_t height, uint32_t ground) {
    if (pixels.width > 0x7FFFFFFF / 4 / std::max(pixels.height, 1u) ||
        pixels.data.size() / pixels.channels / pixels.width < pixels.height)
        return false;
    // The picture in the DIB's form, its transparent parts laid on the ground
    // now: GDI scales opaque pixels.
    const size_t count = size_t(pixels.width) * pixels.height;
    std::unique_ptr<uint32_t[]> source(new (std::nothrow) uint32_t[count]);
    if (!source)
        return false;
    const uint32_t gr = (ground >> 16) & 0xFF, gg = (ground >> 8) & 0xFF, gb = ground & 0xFF;
    const uint8_t* from = pixels.data.data();
    for (size_t k = 0; k < count; ++k, from += pixels.channels) {
        uint32_t r = from[0], g = from[1], b = from[2];
        if (pixels.channels == 4 && from[3] != 255) {
            const uint32_t a = from[3];
            r = (r * a + gr * (255 - a) + 127) / 255;
            g = (g * a + gg * (255 - a) + 127) / 255;
            b = (b * a + gb * (255 - a) + 127) / 255;
        }
        source[k] = r << 16 | g << 8 | b;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = LONG(pixels.width);
    info.bmiHeader.biHeight = -LONG(pixels.height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = drawing_->dc.get();
    // Halftone averages the pixels that make each one of a smaller picture.
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    return StretchDIBits(dc, int(left), int(top), int(width), int(height), 0, 0, int(pixels.width),
                         int(pixels.height), source.get(), &info, DIB_RGB_COLORS, SRCCOPY) != 0;
}

uint32_t SheetCanvas::DrawLine(const std::string& text, uint32_t left, uint32_t top, uint32_t width,
                               SheetText kind, bool centred) {
    HDC dc = drawing_->dc.get();
    std::wstring wide = WideText(text);
    const uint32_t unknown = drawing_->SelectFontFor(wide, kind);
    // Long names keep their start and their end (where numbers and
    // extensions are) and lose the middle.
    auto fits = [&](const std::wstring& line) {
        SIZE size{};
        return !GetTextExtentPoint32W(dc, line.c_str(), int(line.size()), &size) ||
               size.cx <= LONG(width);
    };
    if (!fits(wide)) {
        for (size_t keep = wide.size() - 1; keep > 0; --keep) {
            const size_t head = (keep + 1) / 2, tail = keep - head;
            std::wstring shown = wide.substr(0, head) + Ellipsis + wide.substr(wide.size() - tail);
            if (fits(shown) || keep == 1) {
                wide = shown;
                break;
            }
        }
    }
    SetTextColor(dc, Colour(kind == SheetText::Detail ? DetailColour : NameColour));
    RECT box{LONG(left), LONG(top), LONG(left + width), LONG(top + 2 * HeaderPixels)};
    ::DrawTextW(dc, wide.c_str(), int(wide.size()), &box,
                DT_SINGLELINE | DT_NOPREFIX | DT_TOP | (centred ? DT_CENTER : DT_LEFT));
    return unknown;
}

bool SheetCanvas::EncodePng(std::vector<uint8_t>& png) {
    if (!drawing_)
        return false;
    GdiFlush();
    Pixels rgb;
    rgb.width = drawing_->width;
    rgb.height = drawing_->height;
    rgb.channels = 3;
    rgb.data.resize(size_t(rgb.width) * rgb.height * 3);
    uint8_t* to = rgb.data.data();
    const size_t count = size_t(rgb.width) * rgb.height;
    for (size_t k = 0; k < count; ++k, to += 3) {
        const uint32_t pixel = drawing_->pixels[k];
        to[0] = uint8_t(pixel >> 16);
        to[1] = uint8_t(pixel >> 8);
        to[2] = uint8_t(pixel);
    }
    return tool::EncodePng(rgb, png) == PngResult::Ok;
}

} // namespace quorlend::tool
