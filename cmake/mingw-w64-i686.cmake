# Cross build of the 32-bit Windows module and its tests with MinGW-w64
# (posix thread model), tests under Wine in a 32-bit prefix.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QUORLEND_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
