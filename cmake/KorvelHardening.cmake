# The hardening flags a distribution builds with, for every optimised build:
# stack protector, stack clash protection, control-flow protection (x86-64),
# fortified libc calls, format warnings as errors, position-independent
# executables, and a read-only relocation table resolved at start.
#
# A builder who gives their own flags keeps them: when CXXFLAGS (or
# CMAKE_CXX_FLAGS) is set, no compile flag is added here, and when LDFLAGS
# (or CMAKE_EXE_LINKER_FLAGS) is set, no link flag, as a Debian build that
# passes dpkg-buildflags expects. KORVEL_HARDENING=OFF leaves out both.
option(KORVEL_HARDENING "Build with the distribution's hardening flags (unless CXXFLAGS/LDFLAGS are given)" ON)

# Warnings as errors, for the builds of CI that check the tree stays clean.
option(KORVEL_WERROR "Treat compiler warnings as errors" OFF)
if(KORVEL_WERROR)
  add_compile_options(-Werror)
endif()

if(NOT KORVEL_HARDENING)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckPIESupported)

if("${CMAKE_CXX_FLAGS}" STREQUAL "")
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  check_cxx_compiler_flag(-fstack-clash-protection KORVEL_HAS_STACK_CLASH_PROTECTION)
  if(KORVEL_HAS_STACK_CLASH_PROTECTION)
    add_compile_options(-fstack-clash-protection)
  endif()
  # The objects carry the control-flow marks; whether the program does
  # depends on the C library's start files as well.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    add_compile_options(-fcf-protection)
  endif()
  # Fortified calls need the optimiser, and they get in the way of the
  # sanitizers' own checks; level 3 where the compiler has the dynamic
  # object sizes it needs (GCC 12, Clang 9 and later).
  if(NOT KORVEL_SANITIZE AND NOT KORVEL_FUZZ)
    set(fortify 2)
    if((CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
       OR (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 9))
      set(fortify 3)
    endif()
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${fortify}>")
  endif()
endif()

check_pie_supported(OUTPUT_VARIABLE pie_message LANGUAGES CXX)
if(CMAKE_CXX_LINK_PIE_SUPPORTED)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

if("${CMAKE_EXE_LINKER_FLAGS}" STREQUAL "")
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
