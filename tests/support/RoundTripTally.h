#pragma once
// What a test program's round trips sent through a writer and its reader,
// or an encoder and its decoder, and got back as they were made: counted by
// kind or codec, and printed when the program's tests have run, one line
// for each and one for all:
//   round trips, BIN: 5 archives, 23 members, 349871 bytes
// The bytes are those the members (or streams) were made from.
#include <cstdint>

namespace quorlend::testing {

// One archive of that kind written and read back whole.
void CountArchiveRoundTrip(const char* kind, uint32_t members, uint64_t bytes);
// One stream or picture of that codec encoded and decoded back.
void CountCodecRoundTrip(const char* codec, uint64_t bytes);

} // namespace quorlend::testing
