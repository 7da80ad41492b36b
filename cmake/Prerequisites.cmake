# What a part of the build needs from the system, found quietly: when it is
# missing, configuring stops with one line naming the Debian package that
# brings it, instead of CMake's search report or a target left out unsaid.
include_guard(GLOBAL)

# solver_require(TARGET name DEBIAN package FOR "what needs it" [UNLESS option]
#                FIND find_package arguments...)
# Finds the package unless the target is there already, and stops unless it
# is there afterwards. UNLESS names the option that turns the part off.
macro(solver_require)
  cmake_parse_arguments(_req "" "TARGET;DEBIAN;FOR;UNLESS" "FIND" ${ARGN})
  if(NOT TARGET ${_req_TARGET})
    find_package(${_req_FIND} QUIET)
  endif()
  _solver_stop_unless_target()
endmacro()

# solver_require_pkgconfig(PREFIX name MODULE module DEBIAN package FOR "..." [UNLESS option])
# A library found through pkg-config, as the imported target PkgConfig::PREFIX.
macro(solver_require_pkgconfig)
  cmake_parse_arguments(_req "" "PREFIX;MODULE;DEBIAN;FOR;UNLESS" "" ${ARGN})
  if(NOT TARGET PkgConfig::${_req_PREFIX})
    find_package(PkgConfig QUIET)
    if(NOT PKG_CONFIG_FOUND)
      _solver_stop("pkg-config (for ${_req_FOR}) is missing: install the Debian package pkg-config")
    endif()
    pkg_check_modules(${_req_PREFIX} QUIET IMPORTED_TARGET ${_req_MODULE})
  endif()
  set(_req_TARGET PkgConfig::${_req_PREFIX})
  _solver_stop_unless_target()
endmacro()

macro(_solver_stop_unless_target)
  if(NOT TARGET ${_req_TARGET})
    # A cross build needs the library built for the target machine.
    if(SOLVER_CROSS_DEBIAN_ARCH)
      string(APPEND _req_DEBIAN ":${SOLVER_CROSS_DEBIAN_ARCH}")
    endif()
    _solver_stop("${_req_TARGET} (for ${_req_FOR}) is missing: install the Debian package ${_req_DEBIAN}")
  endif()
endmacro()

function(_solver_stop text)
  if(_req_UNLESS)
    string(APPEND text " (or configure with -D${_req_UNLESS}=OFF)")
  endif()
  # Indented, the text is left as one line.
  message(FATAL_ERROR " ${text}")
endfunction()
