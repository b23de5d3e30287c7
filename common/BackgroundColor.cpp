/*
 * Defines the shared colour, constant-initialised before any dynamic initialiser runs.
 */
#include "common/BackgroundColor.h"

namespace quorlend {

std::atomic<uint32_t> BackgroundColor{DefaultBackgroundColor};

} // namespace quorlend
