// The sheet's canvas on Linux: cairo, its text laid out by pango (fonts
// found through fontconfig, so names in any script find a font that has
// them). The libraries' process-wide state (the font map, fontconfig's
// configuration, cairo's caches) stays until the process ends. Their "debug
// reset" calls are not safe while any thread of theirs still runs, and
// pango releases fonts on a glib worker thread: a reset at exit could abort
// after the sheet was written. Leak checkers are told about that state
// instead (tests/tools/SheetLibraries.supp).
#include "tools/kit/SheetCanvas.h"

#include "tools/kit/ContactSheet.h"

#include <cairo.h>
#include <cstdint>
#include <pango/pangocairo.h>

namespace quorlend::tool {
namespace {

// Latin names in DejaVu Sans; Japanese ones in IPA P Gothic; anything else
// where fontconfig finds it.
constexpr char FontFamilies[] = "DejaVu Sans,IPAPGothic,IPAGothic,sans-serif";
constexpr double NamePixels = 13, DetailPixels = 11, HeaderPixels = 16;
constexpr uint32_t NameColour = 0x202020, DetailColour = 0x606060;

void SetColour(cairo_t* cr, uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                         (rgb & 0xFF) / 255.0);
}

struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct LayoutFree {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
struct FontFree {
    void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;

// The picture as a cairo surface of its own size: RGB as opaque pixels,
// RGBA with its alpha premultiplied, as cairo keeps them. Null when cairo
// refuses the size or has no memory.
Surface PictureSurface(const Pixels& pixels) {
    if (pixels.width == 0 || pixels.height == 0 || pixels.width > INT32_MAX ||
        pixels.height > INT32_MAX || (pixels.channels != 3 && pixels.channels != 4) ||
        pixels.data.size() / pixels.channels / pixels.width < pixels.height)
        return nullptr;
    const bool alpha = pixels.channels == 4;
    Surface surface(cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                               int(pixels.width), int(pixels.height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    cairo_surface_flush(surface.get());
    uint8_t* rows = cairo_image_surface_get_data(surface.get());
    const size_t stride = size_t(cairo_image_surface_get_stride(surface.get()));
    const uint8_t* from = pixels.data.data();
    for (uint32_t y = 0; y < pixels.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(rows + y * stride);
        for (uint32_t x = 0; x < pixels.width; ++x, from += pixels.channels) {
            uint32_t r = from[0], g = from[1], b = from[2], a = alpha ? from[3] : 255;
            if (a != 255) { // premultiplied, rounded
                r = (r * a + 127) / 255;
                g = (g * a + 127) / 255;
                b = (b * a + 127) / 255;
            }
            row[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

cairo_status_t AppendToVector(void* closure, const unsigned char* data, unsigned int length) {
    auto& png = *static_cast<std::vector<uint8_t>*>(closure);
    png.insert(png.end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// cairo draws on images of at most 32767 pixels a side.
static_assert(MaxSheetCells % SheetLayout::MaxColumns == 0 &&
                  SheetLayout::HeaderHeight +
                          MaxSheetCells / SheetLayout::MaxColumns * SheetLayout::CellHeight +
                          SheetLayout::Margin <=
                      32767,
              "the largest sheet fits on one cairo image");

} // namespace

const char SheetFontAdvice[] = "for Japanese names install fonts-ipafont-gothic";

struct SheetCanvas::Drawing {
    Surface surface;
    std::unique_ptr<cairo_t, ContextFree> cr;
    std::unique_ptr<PangoLayout, LayoutFree> text;
    std::unique_ptr<PangoFontDescription, FontFree> font;
};

SheetCanvas::SheetCanvas() = default;
SheetCanvas::~SheetCanvas() = default;

bool SheetCanvas::Begin(uint32_t width, uint32_t height) {
    drawing_.reset();
    auto drawing = std::make_unique<Drawing>();
    drawing->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(width), int(height)));
    if (cairo_surface_status(drawing->surface.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    drawing->cr.reset(cairo_create(drawing->surface.get()));
    if (cairo_status(drawing->cr.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    drawing->text.reset(pango_cairo_create_layout(drawing->cr.get()));
    drawing->font.reset(pango_font_description_from_string(FontFamilies));
    if (!drawing->text || !drawing->font)
        return false;
    drawing_ = std::move(drawing);
    return true;
}

void SheetCanvas::Fill(uint32_t left, uint32_t top, uint32_t width, uint32_t height, uint32_t rgb) {
    cairo_t* cr = drawing_->cr.get();
    SetColour(cr, rgb);
    cairo_rectangle(cr, left, top, width, height);
    cairo_fill(cr);
}

uint32_t SheetCanvas::DrawLine(const std::string& text, uint32_t left, uint32_t top, uint32_t width,
                               SheetText kind, bool centred) {
    cairo_t* cr = drawing_->cr.get();
    PangoLayout* layout = drawing_->text.get();
    PangoFontDescription* font = drawing_->font.get();
    const bool header = kind == SheetText::Header, detail = kind == SheetText::Detail;
    pango_font_description_set_absolute_size(font, (header   ? HeaderPixels
                                                    : detail ? DetailPixels
                                                             : NamePixels) *
                                                       PANGO_SCALE);
    pango_font_description_set_weight(font, header ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_width(layout, int(width) * PANGO_SCALE);
    // Long names keep their start and their end (where numbers and
    // extensions are) and lose the middle.
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_alignment(layout, centred ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
    pango_layout_set_text(layout, text.data(), int(text.size()));
    const int unknown = pango_layout_get_unknown_glyphs_count(layout);
    SetColour(cr, detail ? DetailColour : NameColour);
    cairo_move_to(cr, left, top);
    pango_cairo_show_layout(cr, layout);
    return uint32_t(unknown > 0 ? unknown : 0);
}

// cairo composites the picture over what the box holds: `ground` is there.
bool SheetCanvas::DrawPicture(const Pixels& pixels, uint32_t left, uint32_t top, uint32_t width,
                              uint32_t height, uint32_t /*ground*/) {
    Surface picture = PictureSurface(pixels);
    if (!picture)
        return false;
    cairo_t* cr = drawing_->cr.get();
    cairo_save(cr);
    cairo_translate(cr, left, top);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    cairo_scale(cr, double(width) / pixels.width, double(height) / pixels.height);
    cairo_set_source_surface(cr, picture.get(), 0, 0);
    // GOOD filters by area when scaling down, so fine detail averages out
    // rather than aliasing; PAD keeps the edges from fading into the box.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}

bool SheetCanvas::EncodePng(std::vector<uint8_t>& png) {
    if (!drawing_ || cairo_status(drawing_->cr.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    cairo_surface_flush(drawing_->surface.get());
    png.clear();
    return cairo_surface_write_to_png_stream(drawing_->surface.get(), AppendToVector, &png) ==
           CAIRO_STATUS_SUCCESS;
}

} // namespace quorlend::tool
