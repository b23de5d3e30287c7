# The platform backend is compiled into each final program or module rather
# than linked as a library, so that the core libraries resolve against it
# whatever the link order. Two variants: the shipped one, and one with the
# test-only fault hooks.
if(WIN32)
  set(QUORLEND_PLATFORM_SOURCES
    ${CMAKE_SOURCE_DIR}/platform/win32/Memory.cpp
    ${CMAKE_SOURCE_DIR}/platform/win32/Files.cpp
    ${CMAKE_SOURCE_DIR}/platform/win32/TextCodes.cpp
    ${CMAKE_SOURCE_DIR}/platform/win32/Lock.cpp
    ${CMAKE_SOURCE_DIR}/platform/win32/SettingsStore.cpp)
else()
  set(QUORLEND_PLATFORM_SOURCES
    ${CMAKE_SOURCE_DIR}/platform/linux/Memory.cpp
    ${CMAKE_SOURCE_DIR}/platform/linux/Files.cpp
    ${CMAKE_SOURCE_DIR}/platform/linux/Lock.cpp
    ${CMAKE_SOURCE_DIR}/platform/linux/SettingsStore.cpp)
endif()

# quorlend_use_platform(<target> SHIPPED|HOOKED)
function(quorlend_use_platform target variant)
  target_sources(${target} PRIVATE ${QUORLEND_PLATFORM_SOURCES})
  if(variant STREQUAL "HOOKED")
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/platform/FaultHooks.cpp)
    target_compile_definitions(${target} PRIVATE QUORLEND_FAULT_HOOKS=1)
  endif()
  if(NOT WIN32)
    find_package(Threads REQUIRED)
    target_link_libraries(${target} PRIVATE Threads::Threads)
  endif()
endfunction()
