# What the web host needs: emscripten, and nothing to draw with but the
# page itself; a page has no command line.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "QDOC_HOST=web builds with emscripten: emcmake cmake -S . -B build-web")
endif()
set(QDOC_HOST_DRAWING)
set(QDOC_HOST_ARGUMENTS ignored)
# The page's tests run in a browser, driven from the build machine's own
# build (tests/web/run.sh): nothing here is built for tests, so the page's
# build compiles neither way of drawing nor another host's parts.
set(BUILD_TESTING OFF)
# The page is sent whole to everyone who opens it: every part of the
# program is compiled for size, not only the link, optimised across its
# files at the link, without type information (nothing asks for it).
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG -flto -fno-rtti")
set(CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}" PARENT_SCOPE)
