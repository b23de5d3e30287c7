#pragma once
// A plain rendering of the LZW member decoder, step by step: the stored
// bytes as a private copy whose consumed bits are cleared, a zero-filled
// dictionary of prefix and suffix, and a decode stack of 420276 bytes. The
// fast decoder is compared with it. Where a stream goes beyond the decoder's
// limits (no more bits for a code, a definition due at 35023, a chain
// reaching a code beyond 35022 or not ending within the stack, a 257 at width
// 32) decoding ends and the rest of the output stays zero.
#include <cstdint>
#include <optional>
#include <vector>

namespace quorlend::testing {

// The expansion: the decoded block (before any DIFF conversion), or nothing
// when no block comes out: fewer than 4 stored bytes, an "acp" header without
// its size, or N = min(decoded size, cap) of 0.
std::optional<std::vector<uint8_t>> OracleDecode(const std::vector<uint8_t>& stored, uint32_t cap);

// Whether the codes behind the header can produce the decoded size the header
// declares, counted code by code: every code at least 9 bits, the first one
// byte, code i at most i + 1 bytes and none more than 34767. False also when
// there is no decoded size.
bool OracleCodesCanProduce(const std::vector<uint8_t>& stored);

// What a member delivers before any DIFF conversion: nothing when it declares
// more than its codes can produce, otherwise the expansion.
std::optional<std::vector<uint8_t>> OracleDecodeMember(const std::vector<uint8_t>& stored,
                                                       uint32_t cap);

} // namespace quorlend::testing
