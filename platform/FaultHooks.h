#pragma once
// Test-only control over the platform services: make the n-th call of one
// kind fail, and count what is alive. Only the test variant of a backend
// (built with QUORLEND_FAULT_HOOKS) implements these; the shipped module has
// no hooks at all.
#include <cstdint>

namespace quorlend::platform::faults {

enum class Operation : uint32_t { Allocation, Lock, Open, SizeQuery, Seek, Read, Identity, Count };
constexpr uint32_t OperationCount = uint32_t(Operation::Count);
const char* OperationName(Operation operation);

enum class ReadFault : uint32_t { Fail, Short }; // Short: one byte fewer than asked

// Counting restarts; the call numbered `callNumber` (from 1) of `operation`
// after this point fails. 0 disarms.
void Arm(Operation operation, uint32_t callNumber, ReadFault readFault = ReadFault::Fail);
void Disarm();
uint32_t Calls(Operation operation); // calls since the last Arm or Disarm
bool Fired();                        // whether the last armed failure happened (kept across Disarm)

// Allocations of more than maxBytes fail, as on a machine with less memory
// (the fuzz targets keep hostile sizes from exhausting the host). Counting
// and arming are not affected; 0xFFFFFFFF, the default, sets no limit.
void LimitAllocationSize(uint32_t maxBytes);

int32_t LiveBlocks(); // movable and fixed blocks not yet freed
int32_t OpenFiles();

// Called by the backend before each service call.
bool ShouldFail(Operation operation);
bool AllocationOverLimit(uint32_t size);
bool ShortReadArmed(); // valid right after ShouldFail(Read) returned true

} // namespace quorlend::platform::faults
