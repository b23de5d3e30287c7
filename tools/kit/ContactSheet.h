#pragma once
// A contact sheet: pictures as thumbnails in a grid, each labelled, under a
// header line. Where everything goes is decided here, for every platform;
// the drawing is the platform's (SheetCanvas: cairo and pango on Linux, GDI
// on Windows). The sheet is drawn cell by cell, one picture at a time.
#include "tools/kit/BmpPixels.h"
#include "tools/kit/SheetCanvas.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorlend::tool {

// Colours as 0xRRGGBB.
constexpr uint32_t SheetBackground = 0xF4F4F4;
// Behind every thumbnail; the neutral ground DIFF sprites are laid on.
constexpr uint32_t ThumbnailBackground = 0xD0D0D0;

// A sheet of more cells would be too big to keep in memory and to look at:
// at most 10 columns by 40 rows (1776 x 8608 pixels, 61 MB while drawn).
constexpr uint32_t MaxSheetCells = 400;

// Where everything goes, in pixels. Cell k sits in row k / columns, column
// k % columns; its thumbnail box is ThumbnailSide square, its label below.
struct SheetLayout {
    static constexpr uint32_t ThumbnailSide = 160;
    static constexpr uint32_t Margin = 8;       // around the sheet and inside each cell
    static constexpr uint32_t LabelHeight = 38; // the name line and the detail line
    static constexpr uint32_t HeaderHeight = 40;
    static constexpr uint32_t CellWidth = ThumbnailSide + 2 * Margin;
    static constexpr uint32_t CellHeight = ThumbnailSide + LabelHeight + 2 * Margin;
    static constexpr uint32_t MaxColumns = 10;
    static constexpr uint32_t MinWidth = 480; // room for the header line

    uint32_t cells = 0;   // 1..MaxSheetCells
    uint32_t columns = 0; // 1..MaxColumns
    uint32_t rows = 0;
    uint32_t width = 0;
    uint32_t height = 0;

    uint32_t BoxLeft(uint32_t cell) const { return Margin + (cell % columns) * CellWidth + Margin; }
    uint32_t BoxTop(uint32_t cell) const {
        return HeaderHeight + (cell / columns) * CellHeight + Margin;
    }
};

// The layout of a sheet of `cells` cells (1..MaxSheetCells).
SheetLayout LayOutSheet(uint32_t cells);

// The size a picture is drawn at in its box: scaled down to fit, aspect
// ratio kept, never scaled up (small sprites stay sharp), at least 1 x 1.
void ThumbnailSize(uint32_t width, uint32_t height, uint32_t& thumbWidth, uint32_t& thumbHeight);

class ContactSheet {
public:
    ContactSheet();
    ~ContactSheet();
    ContactSheet(const ContactSheet&) = delete;
    ContactSheet& operator=(const ContactSheet&) = delete;

    // Starts a sheet of `cells` cells (1..MaxSheetCells) under the header
    // text (UTF-8). False when the drawing surface cannot be had.
    bool Begin(uint32_t cells, const std::string& header);

    // Draws the picture into the next cell, labelled with name and detail
    // (UTF-8, one line each). False, and the cell still free, when the
    // picture is too large for the drawing library or memory runs out.
    bool AddPicture(const Pixels& pixels, const std::string& name, const std::string& detail);
    // Fills the next cell with an empty box saying why there is no picture.
    void AddMissing(const std::string& name, const std::string& why);

    // Characters of the text drawn so far that no installed font has.
    uint32_t unknownGlyphs() const { return unknownGlyphs_; }

    // The sheet as a PNG file; false when the drawing failed.
    bool EncodePng(std::vector<uint8_t>& png);

private:
    void DrawLabel(uint32_t cell, const std::string& name, const std::string& detail);
    void FillBox(uint32_t cell);

    SheetCanvas canvas_;
    SheetLayout layout_;
    uint32_t next_ = 0;
    uint32_t unknownGlyphs_ = 0;
};

} // namespace quorlend::tool
