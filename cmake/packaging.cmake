# Installing the reader like any Unix program, and packing it with CPack as
# a release archive and a Debian package:
#   cmake --install <build> [--prefix <dir>]   program, manual page, README, NEWS, licences
#   cpack -G TGZ            (in the build directory) the release archive
#   cpack -G DEB            the Debian package (see tools/package.sh)
#   cmake --install <build> --strip            the same, the program stripped
# The install components: Runtime (the program and its page), Docs (README,
# NEWS and licence), Licences (those of the libraries a program linked
# static against glibc carries, wherever it goes) and Debian (copyright,
# changelog, lintian override: only for the package, so not in a plain
# install). cmake/cpack_contents.cmake picks the components for each
# package.
include(GNUInstallDirs)

set(QDOC_MAINTAINER "Quillabentrox-doc maintainers <maintainers@quillabentrox.example>"
    CACHE STRING "The Maintainer field of the Debian package")

if(QDOC_HOST STREQUAL web)  # the page, which a browser opens
  install(FILES $<TARGET_FILE:quillabentrox-doc> DESTINATION ${CMAKE_INSTALL_DATADIR}/quillabentrox-doc/web
          COMPONENT Runtime)
else()
  install(TARGETS quillabentrox-doc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
endif()
# A stripped program (--strip, and both packages) loses the compilers'
# .comment notes too, which strip keeps, as Debian's own packages do.
if(QDOC_STRIP_OBJCOPY AND NOT WIN32 AND NOT APPLE AND NOT QDOC_HOST STREQUAL web)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${QDOC_STRIP_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:quillabentrox-doc>\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT Runtime)
endif()

# Compressed files are build outputs, made with gzip -9n (cmake/gzip.cmake).
find_program(QDOC_GZIP gzip)
set(qdoc_gzipped)
function(qdoc_gzip in out)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DGZIP=${QDOC_GZIP} -DIN=${in} -DOUT=${out}
            -P ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
    DEPENDS ${in} ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
    COMMENT "Compressing ${in}"
    VERBATIM)
  set(qdoc_gzipped ${qdoc_gzipped} ${out} PARENT_SCOPE)
endfunction()

# The version, for tools/release.sh to name the files it makes.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/packaging/version CONTENT "${QDOC_VERSION}\n")

# The manual page as installed names this build's version in its header
# (the source's names none, so that it is written only in CMakeLists.txt).
# The page's install has no terminal program, so no terminal's page.
set(qdoc_out ${PROJECT_BINARY_DIR}/packaging)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/quillabentrox-doc.1)
file(READ ${PROJECT_SOURCE_DIR}/man/quillabentrox-doc.1 qdoc_man)
string(REGEX REPLACE "^(\\.TH [^\n]* )\"quillabentrox-doc\"" "\\1\"quillabentrox-doc ${QDOC_VERSION}\""
       qdoc_man "${qdoc_man}")
string(FIND "${qdoc_man}" "\"quillabentrox-doc ${QDOC_VERSION}\"" qdoc_at)
if(qdoc_at LESS 0)
  message(FATAL_ERROR "man/quillabentrox-doc.1 does not start with .TH ... \"quillabentrox-doc\"")
endif()
set(qdoc_page ${qdoc_out}/quillabentrox-doc.1)
file(CONFIGURE OUTPUT ${qdoc_page} CONTENT "${qdoc_man}" @ONLY)
if(QDOC_HOST STREQUAL web)
elseif(QDOC_GZIP)
  qdoc_gzip(${qdoc_page} ${qdoc_out}/quillabentrox-doc.1.gz)
  install(FILES ${qdoc_out}/quillabentrox-doc.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
else()  # man reads a plain page as well
  install(FILES ${qdoc_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
endif()

# The README as installed leaves out the picture, which stays in the source.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
file(READ ${PROJECT_SOURCE_DIR}/README.md qdoc_readme)
# Each picture's line goes, then runs of blank lines are squeezed to one,
# as they would stand had the pictures never been there.
set(qdoc_before "")
while(NOT qdoc_before STREQUAL qdoc_readme)
  set(qdoc_before "${qdoc_readme}")
  string(REGEX REPLACE "\n!\\[[^]\n]*\\]\\([^)\n]*\\)\n" "\n" qdoc_readme "${qdoc_readme}")
endwhile()
string(REGEX REPLACE "\n\n\n+" "\n\n" qdoc_readme "${qdoc_readme}")
file(CONFIGURE OUTPUT ${qdoc_out}/README.md CONTENT "${qdoc_readme}" @ONLY)
install(FILES ${qdoc_out}/README.md ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Docs)

# A program linked static against glibc carries glibc (LGPL-2.1+) and
# GCC's libstdc++ and libgcc (GPL-3 with the runtime library exception):
# their licences go with it, in a plain install as in the archive.
if("-static" IN_LIST QDOC_STANDALONE_LINK AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  include(CheckCXXSourceCompiles)
  check_cxx_source_compiles("#include <features.h>
#ifndef __GLIBC__
#error not glibc
#endif
int main() {}" QDOC_GLIBC)
  if(QDOC_GLIBC)
    set(qdoc_third ${PROJECT_SOURCE_DIR}/packaging/third-party)
    install(FILES ${qdoc_third}/NOTICE ${qdoc_third}/LGPL-2.1 ${qdoc_third}/GPL-3 ${qdoc_third}/GCC-exception-3.1
            DESTINATION ${CMAKE_INSTALL_DOCDIR}/third-party COMPONENT Licences)
  endif()
endif()

# Debian's machine-readable copyright file, its licence text taken from
# LICENSE: the copyright line, then the permission notice as a field body
# (each line indented, blank lines as " .").
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE qdoc_copyright REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) " "" QDOC_COPYRIGHT "${qdoc_copyright}")
file(READ ${PROJECT_SOURCE_DIR}/LICENSE qdoc_license)
string(FIND "${qdoc_license}" "Permission is hereby granted" qdoc_at)
if(NOT QDOC_COPYRIGHT OR qdoc_at LESS 0)
  message(FATAL_ERROR "LICENSE has no 'Copyright (c) ' line or no MIT permission notice")
endif()
string(SUBSTRING "${qdoc_license}" ${qdoc_at} -1 qdoc_license)
string(STRIP "${qdoc_license}" qdoc_license)
string(REPLACE "\n\n" "\n.\n" qdoc_license "${qdoc_license}")
string(REPLACE "\n" "\n " QDOC_LICENSE_BODY " ${qdoc_license}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${qdoc_out}/copyright @ONLY)

if(QDOC_GZIP)
  qdoc_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${qdoc_out}/changelog.gz)
  install(FILES ${qdoc_out}/copyright ${qdoc_out}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Debian EXCLUDE_FROM_ALL)
endif()
# lintian's overrides, each with its reason; the one for a static program
# only when the program is linked static (cmake/linking.cmake).
set(qdoc_overrides ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides)
if("-static" IN_LIST QDOC_STANDALONE_LINK)
  list(APPEND qdoc_overrides ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides-static)
endif()
set(qdoc_override_text)
foreach(f IN LISTS qdoc_overrides)
  file(READ ${f} text)
  string(APPEND qdoc_override_text "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${f})
endforeach()
file(CONFIGURE OUTPUT ${qdoc_out}/lintian-overrides CONTENT "${qdoc_override_text}" @ONLY)
install(FILES ${qdoc_out}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME quillabentrox-doc
        COMPONENT Debian EXCLUDE_FROM_ALL)
add_custom_target(qdoc_gzipped ALL DEPENDS ${qdoc_gzipped})

set(CPACK_PACKAGE_NAME quillabentrox-doc)
set(CPACK_PACKAGE_VERSION ${QDOC_VERSION})
set(CPACK_PACKAGE_VENDOR "Brightfield Learning Software")
set(CPACK_PACKAGE_CONTACT "${QDOC_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "terminal reader for the Quillabentrox V3.6 user manual")
set(CPACK_PACKAGE_DESCRIPTION
    "quillabentrox-doc shows the user manual of Quillabentrox V3.6, an
arithmetic practice program for children, on a full-screen 80x25
terminal page. The manual is compiled into the program: it reads no
files, no environment and no terminfo.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quillabentrox-doc)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_contents.cmake)
set(CPACK_QDOC_BUILD_DIR ${PROJECT_BINARY_DIR})
# The archive: quillabentrox-doc-<version>-<system>-<processor>.tar.gz (as
# quillabentrox-doc-<version>-linux-x86_64.tar.gz), one top directory
# holding bin/ and share/ as under a prefix.
set(CPACK_GENERATOR TGZ)
string(TOLOWER ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR} CPACK_SYSTEM_NAME)
set(CPACK_DEBIAN_PACKAGE_NAME quillabentrox-doc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quillabentrox-doc_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QDOC_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is computed from the binary by dpkg-shlibdeps (Debian's dpkg-dev):
# nothing for the static program, libc6 and the rest for a dynamic one.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
