# quorlend_add_test(<name> SOURCES <files...> [LIBRARIES <libs...>])
# A GoogleTest program linked with the hooked platform variant, registered
# with CTest as one test (it runs all its cases). Cross builds run it through
# CMAKE_CROSSCOMPILING_EMULATOR. Native test programs run with
# XDG_CONFIG_HOME pointed at a private folder of their own.
if(WIN32)
  if(NOT TARGET gtest)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  endif()
  set(QUORLEND_GTEST_LIBS gtest gtest_main)
else()
  find_package(GTest REQUIRED)
  set(QUORLEND_GTEST_LIBS GTest::gtest GTest::gtest_main)
endif()

# Cross builds run their tests under Wine. One CTest fixture makes the build
# tree's Wine prefix before the first test and stops that prefix's wineserver
# after the last; every test that runs under Wine requires it.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  if(NOT QUORLEND_WINE_ARCH)
    set(QUORLEND_WINE_ARCH win32)
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/wine-arch "${QUORLEND_WINE_ARCH}")
  set(QUORLEND_WINE_RUN ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh)
  add_test(NAME wine_prefix_start COMMAND ${QUORLEND_WINE_RUN} ${CMAKE_BINARY_DIR} --init)
  add_test(NAME wine_prefix_stop COMMAND ${QUORLEND_WINE_RUN} ${CMAKE_BINARY_DIR} --stop)
  set_tests_properties(wine_prefix_start PROPERTIES FIXTURES_SETUP wine_prefix)
  set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine_prefix)
endif()

# quorlend_under_wine(<test>...): for tests added with add_test directly.
function(quorlend_under_wine)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set_tests_properties(${ARGN} PROPERTIES FIXTURES_REQUIRED wine_prefix)
  endif()
endfunction()

function(quorlend_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE
    ${ARG_LIBRARIES} quorlend_test_support ${QUORLEND_GTEST_LIBS} quorlend_platform_hooked)
  if(NOT WIN32)
    # Module detach saves the colour: keep every test out of the real
    # user's settings file.
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/PrivateConfigHome.cpp)
  endif()
  if(WIN32)
    target_link_options(${name} PRIVATE -static)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  quorlend_under_wine(${name})
endfunction()
