#pragma once
// Internal checks for states that cannot happen: they abort in test and fuzz
// builds (QUORLEND_ASSERTS), so that fuzzing notices, and vanish in the
// shipped module.
#if defined(QUORLEND_ASSERTS)
#include <cstdio>
#include <cstdlib>
#define QUORLEND_CHECK(condition)                                                                  \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: internal check failed: %s\n", __FILE__, __LINE__,         \
                         #condition);                                                              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
#else
#define QUORLEND_CHECK(condition) ((void)0)
#endif
