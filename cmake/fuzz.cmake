# A fuzzing build: every target of the build directory is instrumented
# for libFuzzer's coverage and built with the sanitizers, so the fuzz
# targets link the project's own libraries as they are. Configure it in a
# directory of its own (fuzz/run.sh does):
#   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQDOC_FUZZ=ON -DBUILD_TESTING=OFF
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "QDOC_FUZZ needs clang++ (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
set(QDOC_FUZZ_SANITIZERS "address,undefined" CACHE STRING "Sanitizers for the fuzz targets, besides fuzzer")
add_compile_options(-fsanitize=fuzzer-no-link,${QDOC_FUZZ_SANITIZERS} -g -fno-omit-frame-pointer
                    -fno-sanitize-recover=all)
add_link_options(-fsanitize=${QDOC_FUZZ_SANITIZERS})
