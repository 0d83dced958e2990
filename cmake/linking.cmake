# How the programs are linked, decided once for the platform and applied
# with qdoc_link_standalone(<target>). Wholly static where the C library
# supports it (Linux with glibc or musl): with no shared library to map,
# the reader starts in about 0.7 of the time and with 0.6 of the resident
# memory of a dynamic link. MinGW-w64 too, where it links libstdc++,
# libgcc and winpthread in, so the .exe needs only the DLLs every Windows
# has. Elsewhere (macOS, the BSDs, MSVC) the
# system's ordinary link, with the C++ runtime and libgcc linked in where
# the toolchain accepts it. The sanitizers' runtimes cannot be linked
# statically, so their builds take the second way too.
include(CheckLinkerFlag)

set(QDOC_STANDALONE_LINK "")
if(NOT MSVC)  # MSVC chooses its runtime through MSVC_RUNTIME_LIBRARY instead
  set(CMAKE_REQUIRED_QUIET ON)
  if((MINGW OR (CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT ANDROID)) AND NOT QDOC_SANITIZE)
    check_linker_flag(CXX -static QDOC_LINKS_STATIC)
  endif()
  if(QDOC_LINKS_STATIC AND NOT QDOC_SANITIZE)
    set(QDOC_STANDALONE_LINK -static)
  else()
    check_linker_flag(CXX -static-libstdc++ QDOC_LINKS_STATIC_LIBSTDCXX)
    check_linker_flag(CXX -static-libgcc QDOC_LINKS_STATIC_LIBGCC)
    if(QDOC_LINKS_STATIC_LIBSTDCXX)
      list(APPEND QDOC_STANDALONE_LINK -static-libstdc++)
    endif()
    if(QDOC_LINKS_STATIC_LIBGCC)
      list(APPEND QDOC_STANDALONE_LINK -static-libgcc)
    endif()
  endif()
  unset(CMAKE_REQUIRED_QUIET)
endif()

function(qdoc_link_standalone target)
  target_link_options(${target} PRIVATE ${QDOC_STANDALONE_LINK})
endfunction()
