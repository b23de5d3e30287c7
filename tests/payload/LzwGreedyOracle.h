#pragma once
// A plain greedy LZW encoder of this stream variant, written for clarity: a
// std::unordered_map of (prefix, byte) -> code and a bit-by-bit writer. The
// library's encoder must produce the same stream, byte for byte.
#include "tests/support/LzwEncoder.h"

namespace quorlend::testing {

Bytes OracleGreedyEncode(const Bytes& data, const LzwEncodeOptions& options = {});

} // namespace quorlend::testing
