// One archive file through the six exports as a host uses them. Built once
// per container kind (QUORLEND_FUZZ_FILE_NAME); the kinds differ in their
// seeds and dictionaries, the module decides the kind by probing as always.
#include "fuzz/FuzzHost.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorlend::fuzz;
    BeginInput();
    if (size > MaxInputSize)
        return 0;
    DriveExports(WriteInputFile(data, size, QUORLEND_FUZZ_FILE_NAME));
    return 0;
}
