// The tool's BMP reading on its own. Input: a BMP file. The header checks,
// the pixel reader and the PNG file made of the pixels, as "extract --png"
// and "sheet" use them. Checks that every read stays in the file (ASan),
// that the checks' answer is the reader's, that a picture read has the
// checked size and no more pixels than the limit, and that a picture read
// becomes a PNG file.
#include "formats/MemberType.h"
#include "fuzz/FuzzHost.h"
#include "tools/kit/BmpLayout.h"
#include "tools/kit/BmpPixels.h"
#include "tools/kit/PictureOutput.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace quorlend;
using namespace quorlend::fuzz;
using namespace quorlend::tool;

void CheckRead(const uint8_t* data, size_t size, BmpProblem problem, const BmpLayout& layout,
               BmpRead read, const Pixels& pixels, const std::string& why) {
    if (problem != BmpProblem::None) {
        Require(read == BmpRead::Refused, "a file the checks refuse was read");
        Require(why == BmpProblemText(problem), "a refusal without the checks' reason");
        return;
    }
    Require(layout.width * uint64_t(layout.height) <= MaxBmpPixels, "a picture beyond the limit");
    Require(layout.pixelsAt + uint64_t(layout.rowSize) * layout.height <= size,
            "pixel rows beyond the file");
    Require(layout.tableAt + uint64_t(layout.tableEntries) * layout.tableEntrySize <=
                layout.pixelsAt,
            "a colour table beyond the pixel data offset");
    if (layout.bitCount <= 8)
        Require(read == BmpRead::Ok, "a palette picture that passed the checks was not read");
    if (read == BmpRead::Refused) {
        Require(!why.empty(), "a refusal without a reason");
        return;
    }
    if (read != BmpRead::Ok)
        return; // no memory
    Require(pixels.width == layout.width && pixels.height == layout.height,
            "pixels of another size than the header's");
    Require(pixels.channels == 3 || pixels.channels == 4, "pixels of another form");
    Require(pixels.data.size() == size_t(pixels.width) * pixels.height * pixels.channels,
            "pixel bytes of another length");
    (void)data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BeginInput();
    if (size > MaxInputSize)
        return 0;
    BmpLayout layout;
    const BmpProblem problem = ReadBmpLayout(data, size, layout);
    Pixels pixels;
    std::string why;
    const BmpRead read = ReadBmpPixels(data, size, pixels, why);
    CheckRead(data, size, problem, layout, read, pixels, why);

    std::vector<uint8_t> png;
    bool converted = false;
    std::string notConverted;
    const Result result = ConvertToPng(data, uint32_t(size), MemberType::Bmp, nullptr, false, png,
                                       converted, &notConverted);
    if (read == BmpRead::Ok) {
        Require(result == ResultOk && converted, "pixels read but no PNG file made of them");
        Require(png.size() > 8 && png[1] == 'P', "a PNG file without its signature");
    } else if (read == BmpRead::Refused) {
        Require(result == ResultOk && !converted && png.empty() && notConverted == why,
                "a refused file not left as it is, with the reason");
    }
    return 0;
}
