/*
 * Keeps one call counter per kind of operation and makes ShouldFail return true when the counter
 * of the armed kind reaches the armed number. Arm zeroes the counters first, so numbering starts
 * from that point. The size limit and the read fault are plain settings that the backend asks
 * about separately.
 */
#include "platform/FaultHooks.h"

#include <atomic>

namespace quorlend::platform::faults {
namespace {

std::atomic<uint32_t> calls[OperationCount];
// OperationCount is the number of no kind, so it stands for nothing armed.
std::atomic<uint32_t> armedOperation{OperationCount};
std::atomic<uint32_t> armedCall{0};
std::atomic<uint32_t> armedReadFault{0};
std::atomic<bool> fired{false};
std::atomic<uint32_t> allocationSizeLimit{0xFFFFFFFF};

void ResetCounts() {
    for (auto& count : calls)
        count.store(0);
    fired.store(false);
}

} // namespace

std::atomic<int32_t> liveBlocks{0};
std::atomic<int32_t> openFiles{0};

const char* OperationName(Operation operation) {
    static const char* const names[OperationCount] = {
        "allocation", "lock", "open", "size query", "seek", "read", "identity query"};
    return uint32_t(operation) < OperationCount ? names[uint32_t(operation)] : "?";
}

void Arm(Operation operation, uint32_t callNumber, ReadFault readFault) {
    ResetCounts();
    armedReadFault.store(uint32_t(readFault));
    armedCall.store(callNumber);
    // Stored last, so that a call which sees the kind change also finds the new number and read
    // fault.
    armedOperation.store(callNumber ? uint32_t(operation) : OperationCount);
}

void Disarm() {
    armedOperation.store(OperationCount);
    armedCall.store(0);
    for (auto& count : calls)
        count.store(0);
}

uint32_t Calls(Operation operation) {
    return calls[uint32_t(operation)].load();
}
bool Fired() {
    return fired.load();
}
int32_t LiveBlocks() {
    return liveBlocks.load();
}
int32_t OpenFiles() {
    return openFiles.load();
}

bool ShouldFail(Operation operation) {
    // fetch_add returns the count before this call, hence the +1. Armed for call 3, the old values
    // 0 and 1 pass, 2 gives 3 and fails, and later calls pass again.
    uint32_t number = calls[uint32_t(operation)].fetch_add(1) + 1;
    if (armedOperation.load() != uint32_t(operation) || number != armedCall.load())
        return false;
    fired.store(true);
    return true;
}

void LimitAllocationSize(uint32_t maxBytes) {
    allocationSizeLimit.store(maxBytes);
}

bool AllocationOverLimit(uint32_t size) {
    return size > allocationSizeLimit.load();
}

bool ShortReadArmed() {
    return armedReadFault.load() == uint32_t(ReadFault::Short);
}

} // namespace quorlend::platform::faults
