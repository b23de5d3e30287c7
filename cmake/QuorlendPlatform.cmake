# The platform backend is compiled into each final program or module rather
# than linked as a library, so that the core libraries resolve against it
# whatever the link order. Two variants: the shipped one, and one with the
# test-only fault hooks.
if(WIN32)
  set(QUORLEND_PLATFORM_SOURCES
    ${CMAKE_SOURCE_DIR}/platform/win32/Memory.cpp
    ${CMAKE_SOURCE_DIR}/platform/win32/Files.cpp
    ${CMAKE_SOURCE_DIR}/platform/win32/Lock.cpp
    ${CMAKE_SOURCE_DIR}/platform/win32/SettingsStore.cpp)
else()
  set(QUORLEND_PLATFORM_SOURCES
    ${CMAKE_SOURCE_DIR}/platform/linux/Memory.cpp
    ${CMAKE_SOURCE_DIR}/platform/linux/Files.cpp
    ${CMAKE_SOURCE_DIR}/platform/linux/Lock.cpp
    ${CMAKE_SOURCE_DIR}/platform/linux/SettingsStore.cpp)
  find_package(Threads REQUIRED)
endif()

# Programs take the backend's objects, compiled once per variant (object
# files are linked whole, so the link order still does not matter). A module
# compiles its own copy, with the module's flags.
add_library(quorlend_platform_shipped OBJECT EXCLUDE_FROM_ALL ${QUORLEND_PLATFORM_SOURCES})
add_library(quorlend_platform_hooked OBJECT EXCLUDE_FROM_ALL
  ${QUORLEND_PLATFORM_SOURCES}
  ${CMAKE_SOURCE_DIR}/platform/FaultHooks.cpp)
target_compile_definitions(quorlend_platform_hooked PRIVATE QUORLEND_FAULT_HOOKS=1)
if(NOT WIN32)
  target_link_libraries(quorlend_platform_shipped PUBLIC Threads::Threads)
  target_link_libraries(quorlend_platform_hooked PUBLIC Threads::Threads)
endif()

# quorlend_use_platform(<target> SHIPPED|HOOKED)
function(quorlend_use_platform target variant)
  if(NOT variant MATCHES "^(SHIPPED|HOOKED)$")
    message(FATAL_ERROR "quorlend_use_platform(${target} ${variant}): SHIPPED or HOOKED")
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    string(TOLOWER ${variant} lower)
    target_link_libraries(${target} PRIVATE quorlend_platform_${lower})
    return()
  endif()
  target_sources(${target} PRIVATE ${QUORLEND_PLATFORM_SOURCES})
  if(variant STREQUAL "HOOKED")
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/platform/FaultHooks.cpp)
    target_compile_definitions(${target} PRIVATE QUORLEND_FAULT_HOOKS=1)
  endif()
  if(NOT WIN32)
    target_link_libraries(${target} PRIVATE Threads::Threads)
  endif()
endfunction()
