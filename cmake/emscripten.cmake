# Building the reader as a web page with emscripten, for the "web" preset
# (cmake --preset web), the same as emcmake cmake does: emscripten's own
# toolchain file, found where em-config says emscripten is (Debian's
# emscripten, or an emsdk's on the PATH).
if(NOT QDOC_EMSCRIPTEN_ROOT)
  execute_process(COMMAND em-config EMSCRIPTEN_ROOT OUTPUT_VARIABLE root
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT EXISTS "${root}/cmake/Modules/Platform/Emscripten.cmake")
    message(FATAL_ERROR "No emscripten found (em-config EMSCRIPTEN_ROOT): on Debian, apt-get install emscripten")
  endif()
  set(QDOC_EMSCRIPTEN_ROOT "${root}" CACHE PATH "Where emscripten is")
endif()
include("${QDOC_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")
