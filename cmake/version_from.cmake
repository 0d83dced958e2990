# qdoc_version_from(): the version a build states, for cmake/version.cmake
# and its test (tests/version_forms.cmake).

# The version from the project's, git describe's answer (--long, or the
# archive's, which has no -0-g<commit> on the tag itself; ".dirty" at
# its end for uncommitted changes; empty with no tag) and the commit.
function(qdoc_version_from project describe commit out)
  string(SUBSTRING "${commit}" 0 12 short)
  set(dirty "")
  if(describe MATCHES "\\.dirty$")
    set(dirty ".dirty")
  endif()
  set(tag "")
  set(after 0)
  if(describe MATCHES "^v([^-]+)-([0-9]+)-g[0-9a-f]+(\\.dirty)?$")
    set(tag "${CMAKE_MATCH_1}")
    set(after "${CMAKE_MATCH_2}")
  elseif(describe MATCHES "^v([^-]+)(\\.dirty)?$")
    string(REGEX REPLACE "\\.dirty$" "" tag "${CMAKE_MATCH_1}")
  endif()
  if(NOT tag STREQUAL project)
    set(${out} "${project}~dev.g${short}${dirty}" PARENT_SCOPE)
  elseif(after EQUAL 0 AND NOT dirty)
    set(${out} "${project}" PARENT_SCOPE)
  else()
    set(${out} "${project}+${after}.g${short}${dirty}" PARENT_SCOPE)
  endif()
endfunction()
