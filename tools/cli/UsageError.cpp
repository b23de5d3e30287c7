#include "tools/cli/UsageError.h"

#include <cstdio>

namespace quorlend::tool {

int UsageError(const std::string& message) {
    std::fprintf(stderr, "quorlend: %s\nTry 'quorlend --help' for more information.\n",
                 message.c_str());
    return UsageStatus;
}

} // namespace quorlend::tool
