# Cross build of the 64-bit Windows module and its tests with MinGW-w64
# (posix thread model). Tests run under Wine's 64-bit loader in a private
# 64-bit prefix inside the build tree, through cmake/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUORLEND_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORLEND_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORLEND_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORLEND_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${QUORLEND_MINGW_PREFIX}-objdump CACHE FILEPATH "objdump for PE files")

set(CMAKE_FIND_ROOT_PATH /usr/${QUORLEND_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every test program runs as `wine-run.sh <build tree> program args...`; the
# prefix there is made for 64-bit programs.
set(QUORLEND_WINE_ARCH win64)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR})
