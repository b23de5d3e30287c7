#pragma once
// The picture a contact sheet is drawn on, one per platform: cairo with its
// text laid out by pango on Linux (SheetCanvasCairo.cpp), GDI with the
// system's fonts on Windows (SheetCanvasGdi.cpp). It draws what it is told
// where it is told; where things go is the sheet's layout (ContactSheet).
#include "tools/kit/BmpPixels.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorlend::tool {

enum class SheetText {
    Header, // the line above the grid, bold
    Name,   // a picture's name
    Detail, // a picture's size and type, or why it is missing; smaller and lighter
};

// Advice for a user whose labels hold characters no installed font has.
extern const char SheetFontAdvice[];

class SheetCanvas {
public:
    SheetCanvas();
    ~SheetCanvas();
    SheetCanvas(const SheetCanvas&) = delete;
    SheetCanvas& operator=(const SheetCanvas&) = delete;

    // A new picture of width x height pixels (the layout keeps both within
    // what every platform draws on); false when it cannot be had.
    bool Begin(uint32_t width, uint32_t height);
    bool ready() const { return drawing_ != nullptr; }

    // Colours as 0xRRGGBB.
    void Fill(uint32_t left, uint32_t top, uint32_t width, uint32_t height, uint32_t rgb);
    // The picture scaled to width x height at (left, top), its transparent
    // parts over `ground` (the colour already there). False when the picture
    // is too large to draw or memory runs out.
    bool DrawPicture(const Pixels& pixels, uint32_t left, uint32_t top, uint32_t width,
                     uint32_t height, uint32_t ground);
    // One line of UTF-8 text from (left, top), at most `width` wide: a longer
    // one loses its middle. Returns how many of its characters no installed
    // font has.
    uint32_t DrawLine(const std::string& text, uint32_t left, uint32_t top, uint32_t width,
                      SheetText kind, bool centred);

    // The picture as a PNG file; false when the drawing failed.
    bool EncodePng(std::vector<uint8_t>& png);

private:
    struct Drawing;
    std::unique_ptr<Drawing> drawing_;
};

} // namespace quorlend::tool
