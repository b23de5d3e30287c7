// The host-level test program: host_tests [gtest options] PATH-OF-QUORLEND.SPI
#include "tests/win32/HostModule.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1)
        quorlend::host::SetModulePath(argv[1]);
    return RUN_ALL_TESTS();
}
