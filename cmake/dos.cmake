# Building the reader for DOS, as the one-segment program QDOC.COM, with
# Debian's own g++ and binutils in 16-bit mode (g++-multilib, binutils):
#   cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=cmake/dos.cmake && cmake --build build-dos
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
# Nothing can be linked before the link rule below exists.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(QDOC_HOST dos CACHE STRING "The host the reader is built for")
# The tests build and run in the ordinary build, and tests/dos/run.sh runs
# this one in DOSBox.
set(BUILD_TESTING OFF CACHE BOOL "Build the tests")

# Real-mode code for a 386 or later (-m16 is 32-bit code with operand and
# address prefixes), freestanding: no C library, exceptions or RTTI, and
# each function and object in a section of its own so that the link keeps
# only what is used; EBP is one register more for the hot loops; the first
# three arguments in registers (-mregparm=3: every object here is built
# with it, and there is no library), which is smaller than pushes.
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -mpreferred-stack-boundary=2 -ffreestanding -fno-exceptions -fno-rtti \
-fno-asynchronous-unwind-tables -fno-unwind-tables -fno-pic -fno-pie -fno-stack-protector \
-fno-threadsafe-statics -mregparm=3 -ffunction-sections -fdata-sections -fomit-frame-pointer")
# The smallest code: the top file's Release default would be -O3.
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "Flags for Release builds")

# The link lays the program out as a .COM (console/dos/com.ld), then
# writes QDOC.COM beside the linked image and says how much room is left.
set(QDOC_DOS_DIR ${CMAKE_CURRENT_LIST_DIR}/../console/dos)
find_program(QDOC_LD NAMES ld REQUIRED)
find_program(QDOC_OBJCOPY NAMES objcopy REQUIRED)
find_program(QDOC_NM NAMES nm REQUIRED)
set(CMAKE_CXX_LINK_EXECUTABLE
    "${QDOC_LD} -m elf_i386 -T ${QDOC_DOS_DIR}/com.ld --gc-sections --no-warn-rwx-segments -o <TARGET> --start-group <OBJECTS> <LINK_LIBRARIES> --end-group"
    "${CMAKE_COMMAND} -DELF=<TARGET> -DOBJCOPY=${QDOC_OBJCOPY} -DNM=${QDOC_NM} -P ${QDOC_DOS_DIR}/make_com.cmake")
