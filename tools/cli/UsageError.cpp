/*
 * Prints a wrong-usage message to stderr and returns the status, so callers can return it
 * directly.
 */
#include "tools/cli/UsageError.h"
#include "tools/kit/ToolSystem.h"

#include <cstdio>

namespace quorlend::tool {

int UsageError(const std::string& message) {
    PrintText(stderr, "quorlend: %s\nTry 'quorlend --help' for more information.\n",
              message.c_str());
    return UsageStatus;
}

} // namespace quorlend::tool
