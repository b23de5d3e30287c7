// The fixture of the tests written for both sides, in the programs that load
// QUORLEND.SPI (or .SPH): TheHost() is the backend the program links.
#include "tests/support/Host.h"
#include "tests/win32/HostModule.h"

namespace quorlend::testing {

struct HostTest::Attachment {};

HostTest::HostTest() : host_(TheHost()) {}
HostTest::~HostTest() = default;

void HostTest::SetUp() {
    ASSERT_NE(host::LoadedModule(), nullptr) << host::ModulePath();
}

} // namespace quorlend::testing
