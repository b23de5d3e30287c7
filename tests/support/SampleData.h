#pragma once
// Inputs that the tests make themselves, the same on every machine and in
// every run: prose-like text, which LZW shrinks as it shrinks real text, and
// program-like bytes, which it cannot shrink.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorlend::testing {

using Bytes = std::vector<uint8_t>;

// Sentences of common English words, the frequent ones far more often than
// the rare ones, with punctuation, a number now and then, lines of at most
// 72 characters and blank lines between paragraphs.
Bytes EnglishLikeText(size_t size, uint32_t seed = 1);

// Mostly noise, with the short runs of zeros and the tables of rising
// 32-bit numbers that padding and offset tables leave in a program.
Bytes BinaryLikeBytes(size_t size, uint32_t seed = 1);

// Bytes of a seeded generator, each of the 256 values as likely: what no
// coder can shrink.
Bytes RandomBytes(size_t size, uint32_t seed);

// seed repeated until size bytes, the last copy cut short: a text whose
// every byte a test can tell from another text's.
Bytes RepeatedText(const char* seed, size_t size);

// The bytes of a DIFF image of 2 x 2 pixels of 24 bits: the 32-byte header
// (magic, width, height, bit count, zeros), then `operations`. The readers
// deliver it as a 70-byte BMP file once it has an operation byte.
Bytes TwoByTwoDiffImage(const Bytes& operations);

} // namespace quorlend::testing
