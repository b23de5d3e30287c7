/*
 * Makes LZW member bytes in two ways. LzwCodeWriter writes a header and packs whatever codes a
 * test picks, without checking that they form a valid stream or match the header's size. LzwEncode
 * lets the library compress real data and can then overwrite the size in the header.
 */
#include "tests/support/LzwEncoder.h"

#include <stdexcept>

namespace quorlend::testing {

LzwCodeWriter::LzwCodeWriter(uint32_t decodedSize, bool acpForm) {
    if (acpForm) {
        bytes_ = {'a',
                  'c',
                  'p',
                  0,
                  uint8_t(decodedSize >> 24),
                  uint8_t(decodedSize >> 16),
                  uint8_t(decodedSize >> 8),
                  uint8_t(decodedSize)};
    } else {
        bytes_ = {uint8_t(decodedSize), uint8_t(decodedSize >> 8), uint8_t(decodedSize >> 16),
                  uint8_t(decodedSize >> 24)};
    }
}

LzwCodeWriter& LzwCodeWriter::Code(uint32_t value, uint32_t width) {
    // The width is tested first because shifting a 32-bit value by 32 is undefined.
    if (width < 1 || width > 32 || (width < 32 && value >> width))
        throw std::invalid_argument("code does not fit its width");
    // At most 7 bits wait between calls, so even a 32-bit code fits the 64-bit buffer. Code 97 in
    // 9 bits gives the byte 0x30 and leaves a single 1 bit, which Finish pads to 0x80.
    pending_ = pending_ << width | value;
    pendingBits_ += width;
    while (pendingBits_ >= 8) {
        pendingBits_ -= 8;
        bytes_.push_back(uint8_t(pending_ >> pendingBits_));
    }
    pending_ &= (uint64_t(1) << pendingBits_) - 1;
    return *this;
}

LzwCodeWriter& LzwCodeWriter::Codes(std::initializer_list<uint32_t> values, uint32_t width) {
    for (uint32_t value : values)
        Code(value, width);
    return *this;
}

// Pads a copy, so more codes can still be added afterwards.
Bytes LzwCodeWriter::Finish() const {
    Bytes out = bytes_;
    if (pendingBits_)
        out.push_back(uint8_t(pending_ << (8 - pendingBits_)));
    return out;
}

Bytes LzwEncode(const Bytes& data, const LzwEncodeOptions& options) {
    LzwEncoding encoding;
    encoding.form = options.acpForm ? LzwHeaderForm::Acp : LzwHeaderForm::Plain;
    encoding.lastEntry = options.maxCode;
    encoding.codesPerBlock = options.resetEveryCodes;
    encoding.resetWith256 = options.resetWith256;
    encoding.endMark = options.endMark;
    ByteBuffer stored;
    if (EncodeLzwMember(data.data(), uint32_t(data.size()), encoding, stored) != ResultOk)
        throw std::invalid_argument("the library's encoder refused the data");
    Bytes out(stored.data(), stored.data() + stored.size());
    // A header that lies about the size, for the tests of what the readers
    // make of it.
    if (options.declaredSize) {
        // Only the four size bytes change; the codes stay as encoded. A size of 300 becomes 00 00
        // 01 2C at offset 4 in the acp form, or 2C 01 00 00 at offset 0 in the plain one.
        const uint32_t size = *options.declaredSize;
        if (options.acpForm)
            for (int i = 0; i < 4; ++i)
                out[4 + i] = uint8_t(size >> (24 - 8 * i));
        else
            for (int i = 0; i < 4; ++i)
                out[i] = uint8_t(size >> (8 * i));
    }
    return out;
}

} // namespace quorlend::testing
