# Cross build of the 64-bit Windows module and its tests with MinGW-w64
# (posix thread model), tests under Wine's 64-bit loader in a 64-bit prefix.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUORLEND_MINGW_PREFIX x86_64-w64-mingw32)
set(QUORLEND_WINE_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
