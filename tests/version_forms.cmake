# cmake -P version_forms.cmake
# The version a build states, from each form of git describe's answer:
# the tag itself, commits after it, no tag for this version, no tag at
# all, uncommitted changes, and the source archive's shorter form.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/version_from.cmake)

set(c 0123456789abcdef0123456789abcdef01234567)
set(failures 0)
foreach(case IN ITEMS
    "v1.0.0-0-g0123456789ab|1.0.0"
    "v1.0.0-3-g0123456789ab|1.0.0+3.g0123456789ab"
    "v1.0.0-0-g0123456789ab.dirty|1.0.0+0.g0123456789ab.dirty"
    "v1.0.0-12-g0123456789ab.dirty|1.0.0+12.g0123456789ab.dirty"
    "v0.3.0-40-g0123456789ab|1.0.0~dev.g0123456789ab"
    "v1.0.1-0-g0123456789ab|1.0.0~dev.g0123456789ab"
    "v1.0.0-rc1-2-g0123456789ab|1.0.0~dev.g0123456789ab"
    "|1.0.0~dev.g0123456789ab"
    ".dirty|1.0.0~dev.g0123456789ab.dirty"
    "v1.0.0|1.0.0"
    "v1.0.0-2-g0123456789ab|1.0.0+2.g0123456789ab")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 describe)
  list(GET parts 1 want)
  qdoc_version_from(1.0.0 "${describe}" ${c} got)
  if(NOT got STREQUAL want)
    message(SEND_ERROR "describe '${describe}': version '${got}', not '${want}'")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures} form(s) of git describe give the wrong version")
endif()
