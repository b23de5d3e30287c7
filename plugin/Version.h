#pragma once
// The module's version, as its version resource states it.
#define QUORLEND_VERSION_NUMBERS 0, 4, 0, 4
#define QUORLEND_VERSION_TEXT "0.4.0.4"
