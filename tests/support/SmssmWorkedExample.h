#pragma once
// The SMSSM format's worked example: a 108-byte full picture of one block,
// and what it decodes to.
#include "tests/support/ArchiveWriters.h"

#include <cstdint>

namespace quorlend::testing {

// Header 00 00 08 00 08 00 01 01, flag 0x30 (component 0 Residual8, 1 and 2
// Residual2), seeds 200 64 128, component 0's residuals 10 at the root (3,3),
// 1 at (2,2), -1 at (3,5), 60 at the root (4,3), 50 at (6,6), 3 at (0,7).
Bytes SmssmWorkedExampleMember();

// Component 0 by pixel-area row (row 0 first) and column; components 1 and 2
// are 64 and 128 everywhere.
extern const uint8_t SmssmWorkedExampleComponent0[8][8];

} // namespace quorlend::testing
