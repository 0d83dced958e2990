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

# Too few rows to fill the text area. The message counts the file's rows,
# not the table's row 0, and the least it asks for is what is accepted
# below: one row short of it is refused, that many rows pass.
set(fewest 23)
math(EXPR one_short "${fewest} - 1")
foreach(n 0 1 ${one_short})
  string(REPEAT "ok\n" ${n} short)
  expect_rejected(too_short_${n} "${short}"
                  "too_short_${n}.txt: error: has ${n} rows; the reader needs at least ${fewest}[^0-9]")
endforeach()

# The smallest document the reader can take, ending in the longest row;
# its table holds row 0 and the file's rows.
function(expect_accepted name rows)
  math(EXPR before_last "${rows} - 1")
  string(REPEAT "ok\n" ${before_last} body)
  file(WRITE ${WORK}/${name}.txt "${body}${row65}\n")
  execute_process(COMMAND ${TOOL} ${WORK}/${name}.txt ${WORK}/${name}.cpp ${WORK}/${name}.h
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: ${rows} rows rejected: ${err}")
  endif()
  math(EXPR table_rows "${rows} + 1")
  file(READ ${WORK}/${name}.h header)
  if(NOT header MATCHES "DOC_ROW_COUNT = ${table_rows};")
    message(FATAL_ERROR "${name}: wrong row count in ${header}")
  endif()
  # The last text area ends on the last row: the largest top row is the
  # file's rows less a text area, plus one.
  math(EXPR last_top "${rows} - ${fewest} + 1")
  if(NOT header MATCHES "DOC_LAST_TOP = ${last_top};")
    message(FATAL_ERROR "${name}: wrong largest top row in ${header}")
  endif()
endfunction()
expect_accepted(smallest ${fewest})
expect_accepted(two_text_areas 46)
