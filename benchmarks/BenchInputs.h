#pragma once
// The three inputs of the LZW benchmarks, each 32 MiB before encoding, and
// their member streams from the project's encoder.
#include "tests/support/LzwEncoder.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorlend::bench {

using testing::Bytes;

constexpr size_t LzwOutputSize = 32u << 20;

// Prose-like text made by the tests' own generator (tests/support/SampleData).
Bytes EnglishText(size_t size);
// Rows of a smooth 24-bit picture with a little noise.
Bytes ImageRows(size_t size);
Bytes RandomBytes(size_t size);

// "text", "image" or "random" of `size` bytes, encoded; empty for any other name.
Bytes LzwInputStream(const std::string& kind, size_t size = LzwOutputSize);

// How many codes a decoder reads from the stream (every code, the widening
// and reset codes too), counted by walking the code widths alone.
uint64_t CountLzwCodes(const Bytes& stored);

} // namespace quorlend::bench
