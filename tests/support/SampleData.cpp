/*
 * Generates test inputs of different compressibility, from repeated text to pure noise, and a tiny
 * DIFF image around given operations. The random generators each start their own engine from the
 * seed and share no changing state, so calls do not affect one another. The sized ones that append
 * in pieces overshoot and then cut to the exact size. The order and number of draws are part of
 * the result: moving or adding one changes everything after it for the same seed.
 */
#include "tests/support/SampleData.h"

#include <random>
#include <string>
#include <vector>

namespace quorlend::testing {
namespace {

// Most frequent first: the pick below favours the start of the list.
const char* const Vocabulary =
    "the of and to a in that is for it as with be on not this by or are from at which you may any "
    "all an have other work under such license its if program will each one can these more than "
    "only when there so those code terms source must also copy part their without whether through "
    "covered conditions software version section include including permission distribute modify "
    "rights notice warranty free public general provided object form file archive member picture "
    "reader between every called always another because nothing further following otherwise "
    "reasonable applicable particular necessary interface distribution agreement responsibility "
    "documentation contribution";

std::vector<std::string> Words() {
    // Starts with one empty word to append to. A space opens the next word if the current one has
    // letters, so doubled spaces do no harm, but a space at the end of the list would leave an
    // empty last word.
    std::vector<std::string> words(1);
    for (const char* c = Vocabulary; *c; ++c) {
        if (*c != ' ')
            words.back() += *c;
        else if (!words.back().empty())
            words.emplace_back();
    }
    return words;
}

constexpr size_t LineWidth = 72;

// An index below count skewed towards 0, as word frequencies in prose are.
uint32_t FrequentFirst(std::mt19937& random, uint32_t count) {
    // The smallest of three draws: the first half of the list is hit 7 times in 8. count must not
    // be 0. Separate statements keep the draws in a fixed order.
    const uint32_t a = random() % count;
    const uint32_t b = random() % count;
    const uint32_t c = random() % count;
    return a < b ? (a < c ? a : c) : (b < c ? b : c);
}

void AppendLE32(Bytes& out, uint32_t value) {
    // Lowest byte first: 0x1234 becomes 34 12 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

} // namespace

Bytes EnglishLikeText(size_t size, uint32_t seed) {
    static const std::vector<std::string> words = Words();
    std::mt19937 random(seed);
    Bytes text;
    text.reserve(size + LineWidth);
    size_t column = 0;
    auto put = [&](const std::string& token) {
        // The 1 is the space before the token. At column 66 a token of 5 characters just fills the
        // line to 72, while one of 6 starts a new line. Punctuation is already part of the token,
        // so it is not parted from its word.
        if (column > 0 && column + 1 + token.size() > LineWidth) {
            text.push_back('\n');
            column = 0;
        } else if (column > 0) {
            text.push_back(' ');
            ++column;
        }
        text.insert(text.end(), token.begin(), token.end());
        column += token.size();
    };
    while (text.size() < size) {
        // A paragraph has 2 to 6 sentences of 5 to 18 words, and size is tested between
        // paragraphs.
        const uint32_t sentences = 2 + random() % 5;
        for (uint32_t s = 0; s < sentences; ++s) {
            const uint32_t length = 5 + random() % 14;
            for (uint32_t w = 0; w < length; ++w) {
                std::string word = random() % 40 == 0
                                       ? std::to_string(random() % 100)
                                       : words[FrequentFirst(random, uint32_t(words.size()))];
                // A sentence may open with a number, which has no capital.
                if (w == 0 && word[0] >= 'a' && word[0] <= 'z')
                    word[0] = char(word[0] - 'a' + 'A');
                // The last word takes the full stop and skips the comma draw, so no word gets
                // both.
                if (w + 1 == length)
                    word += '.';
                else if (random() % 9 == 0)
                    word += ',';
                put(word);
            }
        }
        text.insert(text.end(), {'\n', '\n'});
        // The blank line ends outside put, so the column is reset by hand; otherwise the next
        // paragraph would begin with a space or a further line break.
        column = 0;
    }
    text.resize(size);
    return text;
}

Bytes RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& byte : bytes)
        byte = uint8_t(random());
    return bytes;
}

Bytes BinaryLikeBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes;
    bytes.reserve(size + 1024);
    while (bytes.size() < size) {
        // Of 20 rolls two give 4 to 63 zeros, two a table of 8 to 63 numbers with a constant step,
        // and sixteen 16 to 515 bytes of noise.
        const uint32_t roll = random() % 20;
        if (roll < 2) {
            bytes.insert(bytes.end(), 4 + random() % 60, 0); // padding
        } else if (roll < 4) {
            uint32_t value = random() % 0x100000;
            const uint32_t step = 4 + random() % 60;
            for (uint32_t i = 0, n = 8 + random() % 56; i < n; ++i, value += step)
                AppendLE32(bytes, value); // an offset table
        } else {
            for (uint32_t i = 0, n = 16 + random() % 500; i < n; ++i)
                bytes.push_back(uint8_t(random()));
        }
    }
    bytes.resize(size);
    return bytes;
}

Bytes RepeatedText(const char* seed, size_t size) {
    const std::string text(seed);
    Bytes bytes;
    // seed must not be empty unless size is 0: bytes would not grow and the loop would not end.
    while (bytes.size() < size)
        bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.resize(size);
    return bytes;
}

Bytes TwoByTwoDiffImage(const Bytes& operations) {
    // The 13 bytes given end with the bit count at offset 12; resize fills the header with zeros
    // up to 32. The 70-byte BMP is 54 bytes of header and two rows of 6 bytes filled up to 8.
    Bytes diff = {'D', 'I', 'F', 'F', 2, 0, 0, 0, 2, 0, 0, 0, 24};
    diff.resize(32, 0);
    diff.insert(diff.end(), operations.begin(), operations.end());
    return diff;
}

} // namespace quorlend::testing
