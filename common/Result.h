#pragma once
#include <cstdint>

namespace quorlend {

// Result codes of the archive calls, as the host interface defines them.
// Internal routines report only ResultUnknownFormat, ResultNoMemory and
// ResultReadError; ResultNotImplemented comes from the entry points' flag checks.
using Result = int32_t;
constexpr Result ResultOk = 0;
constexpr Result ResultNotImplemented = -1;
constexpr Result ResultUnknownFormat = 2;
constexpr Result ResultNoMemory = 4;
constexpr Result ResultReadError = 6;
// Extraction to a folder only: the member could not be written there.
constexpr Result ResultWriteError = 9;

// A short human-readable meaning, for the tool's messages.
const char* ResultMeaning(Result result);

} // namespace quorlend
