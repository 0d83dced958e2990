# The last step of the DOS link: the ELF image laid out by com.ld, as the
# .COM file beside it (QDOC.COM for the reader), and what it leaves free of its 64 KB segment.
# Usage: cmake -DELF=<linked image> -DOBJCOPY=<objcopy> -DNM=<nm> -P make_com.cmake
get_filename_component(ELF ${ELF} ABSOLUTE)  # the link runs in the target's folder
get_filename_component(dir ${ELF} DIRECTORY)
get_filename_component(name ${ELF} NAME)
if(name STREQUAL "quillabentrox-doc")
  set(name QDOC)  # DOS names have at most eight characters
else()
  string(TOUPPER ${name} name)
endif()
set(com ${dir}/${name}.COM)
execute_process(COMMAND ${OBJCOPY} -O binary ${ELF} ${com} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objcopy could not write ${com}")
endif()
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols)
if(NOT symbols MATCHES "([0-9a-fA-F]+) [A-Za-z] _end\n")
  message(FATAL_ERROR "no _end in ${ELF}")
endif()
math(EXPR end "0x${CMAKE_MATCH_1}")
file(SIZE ${com} size)
math(EXPR free "65536 - ${end}")
message("${name}.COM: ${size} bytes; ${free} bytes of its 64 KB segment free for the stack")
