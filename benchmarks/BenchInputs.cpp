/*
 * Builds the byte inputs the LZW benchmarks run on, and counts the codes in an encoded stream. The
 * image and random generators seed their own engine on each call, so equal sizes give equal bytes
 * and separate runs can be compared. The encoded streams are these same inputs put through the
 * tests' encoder.
 */
#include "benchmarks/BenchInputs.h"

#include "tests/support/SampleData.h"

#include <random>

namespace quorlend::bench {

Bytes EnglishText(size_t size) {
    return testing::EnglishLikeText(size);
}

Bytes ImageRows(size_t size) {
    std::mt19937 random(5);
    Bytes rows(size);
    const size_t width = 1024;
    for (size_t i = 0; i < size; i += 3) {
        size_t pixel = i / 3, x = pixel % width, y = pixel / width;
        // One noise value from -2 to 2 shifts all three channels. The sums wrap modulo 256: x = 0
        // with noise -2 stores 254.
        int noise = int(random() % 5) - 2;
        rows[i] = uint8_t(x / 4 + noise);
        if (i + 1 < size)
            rows[i + 1] = uint8_t(y / 3 + noise);
        if (i + 2 < size)
            rows[i + 2] = uint8_t((x + y) / 8 + noise);
    }
    return rows;
}

Bytes RandomBytes(size_t size) {
    std::mt19937 random(9);
    Bytes bytes(size);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

Bytes LzwInputStream(const std::string& kind, size_t size) {
    if (kind == "text")
        return testing::LzwEncode(EnglishText(size));
    if (kind == "image")
        return testing::LzwEncode(ImageRows(size));
    if (kind == "random")
        return testing::LzwEncode(RandomBytes(size));
    return {};
}

uint64_t CountLzwCodes(const Bytes& stored) {
    if (stored.size() < 4)
        return 0;
    const bool acp = stored[0] == 'a' && stored[1] == 'c' && stored[2] == 'p' && stored[3] == 0;
    uint64_t bit = acp ? 64 : 32;
    const uint64_t bits = uint64_t(stored.size()) * 8;
    auto read = [&](uint32_t width, uint32_t& code) {
        if (bits - bit < width)
            return false;
        code = 0;
        // Bits are taken from the highest down: bit 32 is the top bit of stored[4].
        for (uint32_t i = 0; i < width; ++i, ++bit)
            code = code << 1 | (stored[bit >> 3] >> (7 - (bit & 7)) & 1);
        return true;
    };
    uint64_t codes = 0;
    uint32_t width = 9;
    bool blockStart = true;
    for (uint32_t code = 0; read(width, code);) {
        ++codes;
        // A block's first code is tested only against 256, which here ends the walk.
        if (blockStart) {
            if (code == 256)
                break;
            blockStart = false;
        } else if (code == 257) {
            ++width;
        } else if (code == 256 || code == 258) {
            width = 9;
            blockStart = true;
        }
    }
    return codes;
}

} // namespace quorlend::bench
