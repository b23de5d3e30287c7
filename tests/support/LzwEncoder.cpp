#include "tests/support/LzwEncoder.h"

#include <stdexcept>
#include <unordered_map>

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
    if (width < 1 || width > 32 || (width < 32 && value >> width))
        throw std::invalid_argument("code does not fit its width");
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

Bytes LzwCodeWriter::Finish() const {
    Bytes out = bytes_;
    if (pendingBits_)
        out.push_back(uint8_t(pending_ << (8 - pendingBits_)));
    return out;
}

namespace {

class GreedyEncoder {
public:
    GreedyEncoder(LzwCodeWriter& writer, const LzwEncodeOptions& options)
        : writer_(writer), options_(options) {
        dictionary_.reserve(1 << 16);
    }

    void Emit(uint32_t code) {
        while (width_ < 32 && code >> width_) {
            writer_.Code(257, width_);
            ++width_;
        }
        writer_.Code(code, width_);
    }
    void NewBlock(bool emitReset) {
        if (emitReset)
            writer_.Code(options_.resetWith256 ? 256 : 258, width_);
        dictionary_.clear();
        nextCode_ = 259;
        width_ = 9;
        codesInBlock_ = 0;
    }
    void Encode(const Bytes& data) {
        NewBlock(false);
        if (data.empty()) {
            writer_.Code(256, width_);
            return;
        }
        uint32_t current = data[0];
        for (size_t i = 1; i < data.size(); ++i) {
            uint64_t key = uint64_t(current) << 8 | data[i];
            auto found = dictionary_.find(key);
            if (found != dictionary_.end()) {
                current = found->second;
                continue;
            }
            Emit(current);
            ++codesInBlock_;
            bool full = nextCode_ > options_.maxCode ||
                        (options_.resetEveryCodes && codesInBlock_ >= options_.resetEveryCodes);
            if (full)
                NewBlock(true);
            else
                dictionary_.emplace(key, nextCode_++);
            current = data[i];
        }
        Emit(current);
        if (options_.endMark) {
            writer_.Code(256, width_);
            writer_.Code(256, 9);
        }
    }

private:
    LzwCodeWriter& writer_;
    const LzwEncodeOptions& options_;
    std::unordered_map<uint64_t, uint32_t> dictionary_;
    uint32_t nextCode_ = 259;
    uint32_t width_ = 9;
    uint32_t codesInBlock_ = 0;
};

} // namespace

Bytes LzwEncode(const Bytes& data, const LzwEncodeOptions& options) {
    LzwCodeWriter writer(options.declaredSize.value_or(uint32_t(data.size())), options.acpForm);
    GreedyEncoder encoder(writer, options);
    encoder.Encode(data);
    return writer.Finish();
}

} // namespace quorlend::testing
