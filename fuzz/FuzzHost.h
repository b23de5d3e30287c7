#pragma once
// What every fuzz target shares: the input written to a file of its own, the
// host's work on the exports, and the checks that turn a broken promise of
// the module into a crash the fuzzer reports.
#include <cstddef>
#include <cstdint>
#include <string>

namespace quorlend::fuzz {

// Inputs above this size are skipped: the formats' interesting structure is
// in the first few kilobytes, and big inputs only slow the fuzzer down.
constexpr size_t MaxInputSize = 64 * 1024;

// Allocations above this fail, as on a machine with less memory. Hostile
// headers can ask for blocks of gigabytes, which the module allocates as the
// archive says; that is the host's memory, not a fault, and only slows the
// fuzzer down (or trips its memory limit).
constexpr uint32_t MaxAllocation = 16 * 1024 * 1024;

// Every target calls this first: sets the allocation limit.
void BeginInput();

// Aborts with the message when the condition is false: a broken promise.
void Require(bool condition, const char* what);

// Writes the input to this process's own file, named with the extension a
// host would see; returns its path.
const std::string& WriteInputFile(const uint8_t* data, size_t size, const char* fileName);

// The host's work on one archive, with the module attached for it alone:
// IsSupported, the listing, every member through GetFile, a few lookups by
// name, then detach. Checks the result codes, the records, the blocks' lock
// counts and that nothing is left allocated or open afterwards.
void DriveExports(const std::string& path);

// After a direct target: nothing the module allocated or opened is left.
void RequireNothingAlive();

} // namespace quorlend::fuzz
