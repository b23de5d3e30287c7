#pragma once
// A slow, literal SMSSM picture decoder to compare the module's decoder with:
// every residual field read bit by bit, every cell value summed along its
// path from the root with the format's predecessor table.
#include "tests/support/ArchiveWriters.h"

#include <cstddef>
#include <cstdint>

namespace quorlend::testing {

// Decodes member (header and block stream) into pixels, which must hold
// 192 * nx * ny bytes (a difference picture adds to what they hold). False,
// with pixels untouched, when the member is shorter than its flags call for.
bool OracleDecodeSmssm(const Bytes& member, Bytes& pixels);

// The residuals of one component field as the format defines them.
void OracleResiduals(uint8_t coding, const uint8_t* field, int residuals[64]);

} // namespace quorlend::testing
