#include "tools/kit/PngFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace quorlend::tool {
namespace {

// What the callbacks tell the encoder. libpng reports errors by calling
// OnError, which must not return: it jumps back to the setjmp in WriteRows.
struct Encoding {
    std::vector<uint8_t>* out = nullptr;
    bool noMemory = false;
    char message[160] = {};
};

Encoding& EncodingOf(png_structp png) {
    return *static_cast<Encoding*>(png_get_error_ptr(png));
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    Encoding& encoding = EncodingOf(png);
    std::strncpy(encoding.message, message ? message : "libpng error", sizeof encoding.message - 1);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

png_voidp Allocate(png_structp png, png_alloc_size_t size) {
    void* block = std::malloc(size);
    if (!block)
        EncodingOf(png).noMemory = true;
    return block;
}

void Release(png_structp, png_voidp block) {
    std::free(block);
}

void OnWrite(png_structp png, png_bytep data, size_t length) {
    Encoding& encoding = EncodingOf(png);
    bool failed = false;
    try {
        encoding.out->insert(encoding.out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    // Out of the handler first: png_error leaves by longjmp, which must not
    // cross a live exception.
    if (failed) {
        encoding.noMemory = true;
        png_error(png, "out of memory for the PNG file");
    }
}

void OnFlush(png_structp) {}

// Everything libpng may leave by longjmp happens here, among objects with
// no destructors: the rows and the output belong to the caller.
bool WriteRows(png_structp png, png_infop info, const Pixels& pixels, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, nullptr, OnWrite, OnFlush);
    // The format's own limit, not libpng's default of a million pixels a side.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_IHDR(png, info, pixels.width, pixels.height, 8,
                 pixels.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

class WriteStruct {
public:
    explicit WriteStruct(Encoding& encoding) {
        png_ = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &encoding, OnError, OnWarning,
                                         &encoding, Allocate, Release);
        if (png_)
            info_ = png_create_info_struct(png_);
    }
    WriteStruct(const WriteStruct&) = delete;
    WriteStruct& operator=(const WriteStruct&) = delete;
    ~WriteStruct() {
        if (png_)
            png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
    }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

} // namespace

PngResult EncodePng(const Pixels& pixels, std::vector<uint8_t>& png, std::string* message) {
    png.clear();
    auto fail = [&](PngResult result, const char* text) {
        png.clear();
        if (message)
            *message = text;
        return result;
    };
    if ((pixels.channels != 3 && pixels.channels != 4) || pixels.width == 0 || pixels.height == 0)
        return fail(PngResult::BadPixels, "no pixels of 3 or 4 channels");
    const size_t rowBytes = size_t(pixels.width) * pixels.channels;
    if (pixels.height > std::numeric_limits<size_t>::max() / rowBytes ||
        pixels.data.size() < rowBytes * pixels.height)
        return fail(PngResult::BadPixels, "fewer pixel bytes than the picture's size");

    std::vector<png_bytep> rows;
    try {
        rows.resize(pixels.height);
    } catch (const std::bad_alloc&) {
        return fail(PngResult::NoMemory, "out of memory");
    }
    // libpng takes the rows as writable pointers but only reads them.
    auto* first = const_cast<uint8_t*>(pixels.data.data());
    for (uint32_t y = 0; y < pixels.height; ++y)
        rows[y] = first + y * rowBytes;

    Encoding encoding;
    encoding.out = &png;
    WriteStruct write(encoding);
    if (!write.png() || !write.info())
        return fail(PngResult::NoMemory, "out of memory");
    if (!WriteRows(write.png(), write.info(), pixels, rows.data()))
        return fail(encoding.noMemory ? PngResult::NoMemory : PngResult::Failed,
                    encoding.noMemory ? "out of memory" : encoding.message);
    return PngResult::Ok;
}

} // namespace quorlend::tool
