#pragma once
// Builds little byte fixtures field by field.
#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::testing {

class ByteWriter {
public:
    ByteWriter& U8(uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    ByteWriter& Le16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    ByteWriter& Le32(uint32_t v) { return Le16(uint16_t(v)).Le16(uint16_t(v >> 16)); }
    ByteWriter& Be32(uint32_t v) {
        return U8(uint8_t(v >> 24)).U8(uint8_t(v >> 16)).U8(uint8_t(v >> 8)).U8(uint8_t(v));
    }
    ByteWriter& Text(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    // A fixed-width field: text, then zero bytes up to width (cut if longer).
    ByteWriter& Field(const std::string& text, size_t width, uint8_t pad = 0) {
        for (size_t i = 0; i < width; ++i)
            U8(i < text.size() ? uint8_t(text[i]) : pad);
        return *this;
    }
    ByteWriter& Bytes(const std::vector<uint8_t>& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    ByteWriter& Fill(size_t count, uint8_t value) {
        bytes_.insert(bytes_.end(), count, value);
        return *this;
    }
    // Overwrites a little-endian 32-bit value at an offset already written.
    void PatchLe32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes_.at(at + i) = uint8_t(v >> (8 * i));
    }
    size_t size() const { return bytes_.size(); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

} // namespace quorlend::testing
