# The reader's own version as a build states it, in QDOC_VERSION: the
# project's version (project() in CMakeLists.txt, the one place it is
# written) when the build is of that release's commit, tagged v<version>;
# otherwise with the commit it is built from, so that two builds can be told
# apart:
#   1.0.0                   the commit tagged v1.0.0, with no change
#   1.0.0+3.g0123456789ab   three commits after v1.0.0 (sorts after 1.0.0)
#   1.0.0~dev.g0123456789ab no v1.0.0 tag yet: on the way to 1.0.0 (sorts before)
#   ....dirty               built with uncommitted changes
# From git describe in a git work tree; in a source archive made by git
# archive, from cmake/git-describe.txt, which git archive fills in; with
# neither (a copy of the tree), the project's version as it is.
include(${CMAKE_CURRENT_LIST_DIR}/version_from.cmake)  # qdoc_version_from()

set(QDOC_VERSION ${PROJECT_VERSION})
set(qdoc_describe "")
set(qdoc_commit "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE qdoc_top OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE qdoc_failed ERROR_QUIET)
  # Only the project's own repository: a source archive unpacked inside
  # another one takes the archive's fallback.
  if(NOT qdoc_failed AND qdoc_top)
    file(REAL_PATH "${qdoc_top}" qdoc_top)
    file(REAL_PATH "${PROJECT_SOURCE_DIR}" qdoc_here)
  endif()
  if(NOT qdoc_failed AND qdoc_top STREQUAL qdoc_here)
    execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --match "v[0-9]*" --abbrev=12 --long --dirty=.dirty
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE qdoc_describe OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE qdoc_commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} status --porcelain --untracked-files=no
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE qdoc_changes ERROR_QUIET)
    if(qdoc_changes AND NOT qdoc_describe MATCHES "\\.dirty$")
      set(qdoc_describe "${qdoc_describe}.dirty")  # no tag at all: describe failed
    endif()
    # Configure again when HEAD moves or a tag is made (a new file in
    # refs/tags changes the folder's time).
    foreach(what logs/HEAD packed-refs refs/tags)
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --git-path ${what}
                      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                      OUTPUT_VARIABLE qdoc_path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      get_filename_component(qdoc_path "${qdoc_path}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
      if(EXISTS "${qdoc_path}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${qdoc_path}")
      endif()
    endforeach()
    if(NOT qdoc_commit)
      set(qdoc_describe "")
    endif()
  endif()
endif()
if(NOT qdoc_commit)
  # "<describe> <commit>", filled in by git archive (.gitattributes).
  file(READ ${PROJECT_SOURCE_DIR}/cmake/git-describe.txt qdoc_archived)
  if(qdoc_archived MATCHES "^([^ \n]*) ([0-9a-f]+)\n?$")
    set(qdoc_describe "${CMAKE_MATCH_1}")
    set(qdoc_commit "${CMAKE_MATCH_2}")
  endif()
endif()

if(qdoc_commit)
  qdoc_version_from(${PROJECT_VERSION} "${qdoc_describe}" ${qdoc_commit} QDOC_VERSION)
endif()
message(STATUS "quillabentrox-doc ${QDOC_VERSION}")
