# The document build step refuses a bad manual and names the file, the line
# and the reason; the reader refuses to build on one too short to fill its
# text area. Run as: cmake -DTOOL=make_doc_table -DWORK=dir -DCXX=c++
# -DSOURCE=source-dir -P rejects.cmake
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

# An empty manual has nothing to show.
expect_rejected(empty "" "empty.txt: error: has no rows")

# Too few rows to fill the text area is the reader's to refuse, where the
# area's size is known: its build stops. The least it takes is what is
# accepted below; one row short of it is refused.
# The text area is the screen less its two bars (viewer/viewer.h).
file(STRINGS ${SOURCE}/console/screen.h rows_line REGEX "^constexpr int SCREEN_ROWS = [0-9]+;")
string(REGEX REPLACE ".* = ([0-9]+);" "\\1" screen_rows "${rows_line}")
math(EXPR fewest "${screen_rows} - 2")
function(reader_builds name rows result)
  math(EXPR before_last "${rows} - 1")
  string(REPEAT "ok\n" ${before_last} body)
  file(MAKE_DIRECTORY ${WORK}/${name}/document)
  file(WRITE ${WORK}/${name}.txt "${body}ok\n")
  execute_process(COMMAND ${TOOL} ${WORK}/${name}.txt ${WORK}/${name}/doc_rows.cpp ${WORK}/${name}/document/doc_rows.h
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: the table step refused ${rows} rows")
  endif()
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${WORK}/${name} -I${SOURCE} ${SOURCE}/viewer/viewer.cpp
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(result STREQUAL "builds" AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: the reader does not build with ${rows} rows: ${err}")
  elseif(result STREQUAL "refused" AND (rc EQUAL 0 OR NOT err MATCHES "the manual is shorter than one text area"))
    message(FATAL_ERROR "${name}: the reader was not refused with ${rows} rows: ${err}")
  endif()
endfunction()
math(EXPR one_short "${fewest} - 1")
reader_builds(reader_one_short ${one_short} refused)
reader_builds(reader_one_row 1 refused)
reader_builds(reader_smallest ${fewest} builds)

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
endfunction()
expect_accepted(smallest ${fewest})
expect_accepted(two_text_areas 46)
