#pragma once
// One archive of each kind made by the library's writers from plain inputs:
// text, random bytes, a code page 932 name, a DIFF sprite (BIN, VCT) and a
// chain of SMSSM difference pictures, for hosts to read back.
#include "tests/support/SampleArchives.h"

#include <vector>

namespace quorlend::testing {

std::vector<SampleArchive> WrittenSampleArchives();

} // namespace quorlend::testing
