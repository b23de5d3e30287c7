#pragma once
// Wrong usage: one line saying what is wrong, one pointing at the help, and
// the exit status 2.
#include <string>

namespace quorlend::tool {

constexpr int UsageStatus = 2;

int UsageError(const std::string& message);

} // namespace quorlend::tool
