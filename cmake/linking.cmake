# How the programs are linked, decided once for the platform and applied
# with qdoc_link_standalone(<target>). By default complete in one file:
# wholly static where the C library supports it (Linux with glibc or musl),
# so the program needs nothing from the system at run time but the kernel,
# which is what the release archive is for. MinGW-w64 too, where it links
# libstdc++, libgcc and winpthread in, so the .exe needs only the DLLs
# every Windows has. Elsewhere (macOS, the BSDs, MSVC) the system's
# ordinary link, with the C++ runtime and libgcc linked in where the
# toolchain accepts it. The sanitizers' runtimes cannot be linked
# statically, so their builds take the second way too.
# -DQDOC_STANDALONE=OFF links the ordinary way against the system's shared
# libraries, position independent, as a distribution builds its packages
# (tools/package.sh does so for the Debian package).
include(CheckLinkerFlag)

option(QDOC_STANDALONE "Link the program complete in one file where the platform allows (OFF: against the system's shared libraries)" ON)

set(QDOC_STANDALONE_LINK "")
if(NOT QDOC_STANDALONE)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()  # so that programs are linked -pie, not only compiled -fPIE
elseif(NOT MSVC)  # MSVC chooses its runtime through MSVC_RUNTIME_LIBRARY instead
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

# How installed programs are stripped (cmake --install --strip, and the
# packages): on Linux with GNU binutils' strip and objcopy where they are
# at hand, as the LLVM ones that CMake takes with clang cannot rewrite a
# program linked static against glibc (its IRELATIVE relocations) and
# leave it unstripped. Set here, before the programs' directories, whose
# install rules take CMAKE_STRIP as it is there.
set(QDOC_STRIP_OBJCOPY ${CMAKE_OBJCOPY})
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING)
  find_program(QDOC_GNU_STRIP strip)
  find_program(QDOC_GNU_OBJCOPY objcopy)
  if(QDOC_GNU_STRIP AND QDOC_GNU_OBJCOPY)
    set(CMAKE_STRIP ${QDOC_GNU_STRIP})
    set(QDOC_STRIP_OBJCOPY ${QDOC_GNU_OBJCOPY})
  endif()
endif()
