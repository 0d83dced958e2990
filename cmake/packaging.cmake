# Installing the reader like any Unix program, and packing it as a Debian
# package with CPack:
#   cmake --install <build> [--prefix <dir>]
#   cpack -G DEB            (run in the build directory; see tools/package.sh)
include(GNUInstallDirs)

install(TARGETS quillabentrox-doc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/quillabentrox-doc.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(QDOC_MAINTAINER "Quillabentrox-doc maintainers <maintainers@quillabentrox.example>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME quillabentrox-doc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Brightfield Learning Software")
set(CPACK_PACKAGE_CONTACT "${QDOC_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "terminal reader for the Quillabentrox V3.6 user manual")
set(CPACK_PACKAGE_DESCRIPTION
    "quillabentrox-doc shows the user manual of Quillabentrox V3.6, an
arithmetic practice program for children, on a full-screen 80x25
terminal page. The manual is compiled into the program: it takes no
options and reads no files, no environment and no terminfo.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quillabentrox-doc)
set(CPACK_STRIP_FILES ON)
# Package the installed tree under /usr, whatever prefix a plain install uses.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_PACKAGE_NAME quillabentrox-doc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quillabentrox-doc_3.6.0_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QDOC_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION doc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is computed from the binary by dpkg-shlibdeps (Debian's dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
