// One archive file through the six exports as a host uses them. Built once
// per container kind (QUORLEND_FUZZ_KIND, a row's name in lower case); the
// kinds differ in their seeds and dictionaries and in the file name, which
// takes the first extension of the kind's mask. The module decides the kind
// by probing as always.
#include "fuzz/FuzzHost.h"
#include "fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorlend::fuzz;
    BeginInput();
    if (size > MaxInputSize)
        return 0;
    static const std::string fileName = "fuzz" + KindExtension(QUORLEND_FUZZ_KIND);
    DriveExports(WriteInputFile(data, size, fileName.c_str()));
    return 0;
}
