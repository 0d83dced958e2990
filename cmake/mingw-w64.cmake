# Cross-building the reader for 64-bit Windows with Debian's MinGW-w64
# (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DBUILD_TESTING=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model (linked in statically): the plain names are the
# win32 one, whose C++ runtime before GCC 13 has no std::thread.
set(QDOC_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QDOC_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QDOC_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QDOC_MINGW_TRIPLE}-windres)

# Headers and libraries from the target's tree only; programs (the build
# machine's compiler for the document step) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QDOC_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
