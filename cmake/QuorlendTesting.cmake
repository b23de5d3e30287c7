# quorlend_add_test(<name> SOURCES <files...> [LIBRARIES <libs...>]
#                   [PARTS <label>:<gtest filter>...])
# A GoogleTest program linked with the hooked platform variant, registered
# with CTest as one test (it runs all its cases). PARTS splits the cases into
# tests that CTest can run side by side: <name>_<label> runs the cases of its
# filter that no earlier part runs, <name> all the others, so that every case
# runs exactly once however the cases change. Cross builds run it through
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
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;PARTS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE
    ${ARG_LIBRARIES} quorlend_test_support ${QUORLEND_GTEST_LIBS} quorlend_platform_hooked)
  if(NOT WIN32)
    # Module detach saves the colour: keep every test out of the real
    # user's settings file.
    target_link_libraries(${name} PRIVATE quorlend_private_config_home)
  endif()
  if(WIN32)
    target_link_options(${name} PRIVATE -static)
  endif()
  set(earlier "")
  foreach(part ${ARG_PARTS})
    string(REGEX MATCH "^([A-Za-z0-9_]+):(.+)$" matched "${part}")
    if(NOT matched)
      message(FATAL_ERROR "quorlend_add_test(${name}): PARTS takes <label>:<filter>, not ${part}")
    endif()
    set(filter ${CMAKE_MATCH_2})
    if(earlier)
      set(filter "${filter}-${earlier}")
    endif()
    add_test(NAME ${name}_${CMAKE_MATCH_1} COMMAND ${name} --gtest_filter=${filter})
    quorlend_under_wine(${name}_${CMAKE_MATCH_1})
    if(earlier)
      set(earlier "${earlier}:${CMAKE_MATCH_2}")
    else()
      set(earlier "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  if(earlier)
    add_test(NAME ${name} COMMAND ${name} --gtest_filter=-${earlier})
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  quorlend_under_wine(${name})
endfunction()
