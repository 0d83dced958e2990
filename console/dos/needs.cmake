# What the DOS host needs: cells, on video memory; its own toolchain; and,
# as it has one 64 KB segment and no heap, a code queue and host lists of
# 64 codes (more than the BIOS keyboard buffer's 15 keys), no renderer
# that needs the heap, and no command line (there is no C library).
if(NOT DEFINED QDOC_DOS_DIR)
  message(FATAL_ERROR "QDOC_HOST=dos builds with the DOS toolchain: -DCMAKE_TOOLCHAIN_FILE=cmake/dos.cmake")
endif()
set(QDOC_HOST_DRAWING cells)
set(QDOC_HOST_NO_HEAP ON)
set(QDOC_HOST_ARGUMENTS ignored)
target_compile_definitions(console_core PUBLIC QDOC_CODE_QUEUE_CAPACITY=64 QDOC_CODE_LIST_CAPACITY=64)
# The screen model's cells as video memory's words (console/screen.h).
target_compile_definitions(console_core PUBLIC QDOC_VIDEO_CELLS=1)
