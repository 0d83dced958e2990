# The document build step refuses a bad manual and names the file, the line
# and the reason. Run as: cmake -DTOOL=make_doc_table -DWORK=dir -P rejects.cmake
file(MAKE_DIRECTORY ${WORK})
string(REPEAT "x" 65 row65)
string(REPEAT "y" 66 row66)
string(REPEAT "ok\n" 30 body)

function(expect_rejected name content pattern)
  file(WRITE ${WORK}/${name}.txt "${content}")
  execute_process(COMMAND ${TOOL} ${WORK}/${name}.txt ${WORK}/${name}.cpp ${WORK}/${name}.h
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(rc EQUAL 0)
    message(FATAL_ERROR "${name}: accepted")
  endif()
  if(NOT err MATCHES "${pattern}")
    message(FATAL_ERROR "${name}: message '${err}' does not match '${pattern}'")
  endif()
endfunction()

expect_rejected(too_long "${body}${row66}\n" "too_long.txt:31: error: row is 66 characters, over 65")
expect_rejected(tab "${body}a\tb\n" "tab.txt:31:2: error: character 9 is not printable")
expect_rejected(carriage_return "${body}a\r\n" "carriage_return.txt:31:2: error: character 13")
string(ASCII 195 high)
expect_rejected(high_byte "ok\n${high}\n${body}" "high_byte.txt:2:1: error: character 195")
expect_rejected(no_final_line_feed "${body}end" "no_final_line_feed.txt: error: the last line has no line feed")
string(REPEAT "ok\n" 22 short)
expect_rejected(too_short "${short}" "too_short.txt: error: has 22 rows; the reader needs at least 24")

# The smallest document the reader can page through, and the longest row.
string(REPEAT "ok\n" 22 almost)
file(WRITE ${WORK}/smallest.txt "${almost}${row65}\n")
execute_process(COMMAND ${TOOL} ${WORK}/smallest.txt ${WORK}/smallest.cpp ${WORK}/smallest.h RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "smallest: rejected")
endif()
file(READ ${WORK}/smallest.h header)
if(NOT header MATCHES "DOC_ROW_COUNT = 24;")
  message(FATAL_ERROR "smallest: wrong row count in ${header}")
endif()
