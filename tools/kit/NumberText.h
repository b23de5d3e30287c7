#pragma once
// Numbers and colours as people type them into options, read by one rule for
// every front end: "-j 4", "--background 255,0,0", "-o background=255,0,0".
#include <cstdint>
#include <string>

namespace quorlend::tool {

// A whole decimal number of one to nine digits from min to max, nothing else.
bool ReadNumber(const std::string& text, uint32_t min, uint32_t max, uint32_t& value);

// "B,G,R", each 0-255, as the background colour of DIFF sprites.
bool ReadBackground(const std::string& text, uint32_t& color);

} // namespace quorlend::tool
