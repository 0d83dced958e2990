# find_package(Vterm): libvterm, the terminal emulator the tests check the
# renderer against, through pkg-config. Defines Vterm_FOUND and the target
# PkgConfig::VTERM. As a find module it also obeys
# -DCMAKE_DISABLE_FIND_PACKAGE_Vterm=ON, which builds without it.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(VTERM QUIET IMPORTED_TARGET vterm)
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Vterm REQUIRED_VARS VTERM_LINK_LIBRARIES VERSION_VAR VTERM_VERSION)
