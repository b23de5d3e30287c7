/*
 * Turns the input into codes in one pass: Encode lengthens the current string while the dictionary
 * knows it, then Emit writes its code, and either one entry is defined or NewBlock resets. The
 * dictionary, the next code and the code width belong together and start afresh at each reset. The
 * writer takes the size and header form first, then the codes in stream order.
 */
#include "tests/payload/LzwGreedyOracle.h"

#include <unordered_map>

namespace quorlend::testing {
namespace {

class GreedyEncoder {
public:
    GreedyEncoder(LzwCodeWriter& writer, const LzwEncodeOptions& options)
        : writer_(writer), options_(options) {
        dictionary_.reserve(1 << 16);
    }

    void Emit(uint32_t code) {
        // Each added bit costs a 257 at the old width: code 512 at width 9 goes out as 257 in 9
        // bits, then 512 in 10.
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
            // With maxCode 259 the first code defines 259; the second finds nextCode_ at 260, so
            // it resets and defines nothing.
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
            // The first 256 ends the block, which puts the reader back at 9 bits for this one.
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

Bytes OracleGreedyEncode(const Bytes& data, const LzwEncodeOptions& options) {
    LzwCodeWriter writer(uint32_t(data.size()), options.acpForm);
    GreedyEncoder encoder(writer, options);
    encoder.Encode(data);
    return writer.Finish();
}

} // namespace quorlend::testing
