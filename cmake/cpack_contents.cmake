# Read by cpack once for each kind of package (CPACK_PROJECT_CONFIG_FILE):
# which install components it holds. Each holds the program and its manual
# page; the archive adds what a plain install adds (the README, NEWS, the
# licence and those of the libraries a program linked static against glibc
# carries), the Debian package its copyright file (which carries the
# licence), changelog and lintian override instead.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_QDOC_BUILD_DIR};${CPACK_PACKAGE_NAME};Runtime;/")
if(CPACK_GENERATOR STREQUAL "DEB")
  # Under /usr, whatever prefix a plain install uses.
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_QDOC_BUILD_DIR};${CPACK_PACKAGE_NAME};Debian;/")
else()
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_QDOC_BUILD_DIR};${CPACK_PACKAGE_NAME};Docs;/"
       "${CPACK_QDOC_BUILD_DIR};${CPACK_PACKAGE_NAME};Licences;/")
endif()
