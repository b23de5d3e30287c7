# What both MinGW-w64 cross builds share; the toolchain files set
# QUORLEND_MINGW_PREFIX and CMAKE_SYSTEM_PROCESSOR first. Tests run under
# Wine in a private prefix inside the build tree, through cmake/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${QUORLEND_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORLEND_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORLEND_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${QUORLEND_MINGW_PREFIX}-objdump CACHE FILEPATH "objdump for PE files")

set(CMAKE_FIND_ROOT_PATH /usr/${QUORLEND_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every test program runs as `wine-run.sh <build tree> program args...`.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR})
