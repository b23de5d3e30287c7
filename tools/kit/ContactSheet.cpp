/*
 * Draws a sheet of labelled thumbnails, filled cell by cell from next_, and encodes it as PNG.
 * Begin must succeed first: it sizes the canvas by LayOutSheet and draws the header. AddPicture
 * and AddMissing then each take the next free cell, and EncodePng can follow at any point, with
 * unused cells left as background. After AddPicture fails on a sheet with room, the cell is still
 * free, so AddMissing can take it.
 */
#include "tools/kit/ContactSheet.h"

#include <algorithm>

namespace quorlend::tool {

SheetLayout LayOutSheet(uint32_t cells) {
    SheetLayout layout;
    // 0 cells become 1, which also keeps columns from being 0 in the division below.
    layout.cells = std::clamp(cells, 1u, MaxSheetCells);
    layout.columns = std::min(layout.cells, SheetLayout::MaxColumns);
    // Rounded up, so a part-filled last row counts: 9 cells in 4 columns would give (9 + 3) / 4 =
    // 3 rows.
    layout.rows = (layout.cells + layout.columns - 1) / layout.columns;
    layout.width = std::max(SheetLayout::MinWidth,
                            2 * SheetLayout::Margin + layout.columns * SheetLayout::CellWidth);
    layout.height =
        SheetLayout::HeaderHeight + layout.rows * SheetLayout::CellHeight + SheetLayout::Margin;
    return layout;
}

void ThumbnailSize(uint32_t width, uint32_t height, uint32_t& thumbWidth, uint32_t& thumbHeight) {
    const uint32_t side = SheetLayout::ThumbnailSide;
    // A picture that fits the box keeps its size; it is not enlarged.
    if (width <= side && height <= side) {
        thumbWidth = std::max(width, 1u);
        thumbHeight = std::max(height, 1u);
        return;
    }
    // The longer side becomes the box's; the other keeps the ratio, rounded.
    if (width >= height) {
        thumbWidth = side;
        // Were side 100, a 300 x 200 picture would get (200 * 100 + 150) / 300 = 67 rows. The
        // product is made in 64 bits so that large sizes do not wrap.
        thumbHeight = uint32_t((uint64_t(height) * side + width / 2) / width);
    } else {
        thumbHeight = side;
        thumbWidth = uint32_t((uint64_t(width) * side + height / 2) / height);
    }
    // A very thin picture can round to 0: 1000 x 1 with a side of 100 gives (100 + 500) / 1000 =
    // 0, raised to 1 so that there is something to draw.
    thumbWidth = std::max(thumbWidth, 1u);
    thumbHeight = std::max(thumbHeight, 1u);
}

ContactSheet::ContactSheet() = default;
ContactSheet::~ContactSheet() = default;

bool ContactSheet::Begin(uint32_t cells, const std::string& header) {
    next_ = 0;
    layout_ = LayOutSheet(cells);
    if (!canvas_.Begin(layout_.width, layout_.height))
        return false;
    canvas_.Fill(0, 0, layout_.width, layout_.height, SheetBackground);
    // Added on, not set: Begin restarts the cells but not this count, which runs on over the
    // sheets of one object.
    unknownGlyphs_ +=
        canvas_.DrawLine(header, SheetLayout::Margin * 2, 10,
                         layout_.width - 4 * SheetLayout::Margin, SheetText::Header, false);
    return true;
}

void ContactSheet::FillBox(uint32_t cell) {
    canvas_.Fill(layout_.BoxLeft(cell), layout_.BoxTop(cell), SheetLayout::ThumbnailSide,
                 SheetLayout::ThumbnailSide, ThumbnailBackground);
}

void ContactSheet::DrawLabel(uint32_t cell, const std::string& name, const std::string& detail) {
    const uint32_t top = layout_.BoxTop(cell) + SheetLayout::ThumbnailSide + 3;
    unknownGlyphs_ += canvas_.DrawLine(name, layout_.BoxLeft(cell), top, SheetLayout::ThumbnailSide,
                                       SheetText::Name, true);
    unknownGlyphs_ += canvas_.DrawLine(detail, layout_.BoxLeft(cell), top + 19,
                                       SheetLayout::ThumbnailSide, SheetText::Detail, true);
}

bool ContactSheet::AddPicture(const Pixels& pixels, const std::string& name,
                              const std::string& detail) {
    if (!canvas_.ready() || next_ >= layout_.cells)
        return false;
    // The zero tests come first because the next test divides by these values. Dividing the data's
    // size avoids a product that could wrap: 10 x 10 with 3 channels and 299 bytes gives 99, then
    // 9, which is below 10.
    if (pixels.width == 0 || pixels.height == 0 || (pixels.channels != 3 && pixels.channels != 4) ||
        pixels.data.size() / pixels.channels / pixels.width < pixels.height)
        return false;
    uint32_t thumbWidth = 0, thumbHeight = 0;
    ThumbnailSize(pixels.width, pixels.height, thumbWidth, thumbHeight);
    const uint32_t cell = next_;
    const uint32_t side = SheetLayout::ThumbnailSide;
    FillBox(cell);
    // Centred in the box. ThumbnailSize gives at most side both ways, so the differences do not go
    // below 0.
    if (!canvas_.DrawPicture(pixels, layout_.BoxLeft(cell) + (side - thumbWidth) / 2,
                             layout_.BoxTop(cell) + (side - thumbHeight) / 2, thumbWidth,
                             thumbHeight, ThumbnailBackground))
        return false; // the box is filled again by what takes the cell
    // Moved on after the drawing worked, so that a failed picture uses up no cell.
    ++next_;
    DrawLabel(cell, name, detail);
    return true;
}

void ContactSheet::AddMissing(const std::string& name, const std::string& why) {
    // On a full sheet the entry is dropped without a sign to the caller.
    if (!canvas_.ready() || next_ >= layout_.cells)
        return;
    const uint32_t cell = next_++;
    FillBox(cell);
    unknownGlyphs_ +=
        canvas_.DrawLine("(not shown)", layout_.BoxLeft(cell), layout_.BoxTop(cell) + 70,
                         SheetLayout::ThumbnailSide, SheetText::Detail, true);
    DrawLabel(cell, name, why);
}

bool ContactSheet::EncodePng(std::vector<uint8_t>& png) {
    return canvas_.ready() && canvas_.EncodePng(png);
}

} // namespace quorlend::tool
