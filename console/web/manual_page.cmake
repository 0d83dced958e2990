# Build step: the page's shell as it is sent, its comments and indents
# left out, with the whole manual in it as plain text, a page of the
# manual to a <pre>, so that the page holds every row even before (and
# without) its scripts.
# Usage: cmake -DSHELL=page.html -DMANUAL=manual.txt -DOUT=shell.html -P manual_page.cmake
file(READ "${SHELL}" page)
string(REGEX REPLACE "/\\*[^*]*\\*+([^/*][^*]*\\*+)*/\n?" "" page "${page}")
string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" page "${page}")
string(REGEX REPLACE "[ \t]+//[^\n]*" "" page "${page}")
string(REGEX REPLACE "\n[ \t]+" "\n" page "${page}")

file(READ "${MANUAL}" text)
string(REPLACE "&" "&amp;" text "${text}")
string(REPLACE "<" "&lt;" text "${text}")
string(REPLACE ">" "&gt;" text "${text}")
# A page of the manual ends with its centred footer, "... - Page N", and
# the empty row after it.
string(REGEX REPLACE "( - Page [0-9]+\n\n)" "\\1</pre><pre>" text "${text}")
set(text "<pre>${text}</pre>")
string(REPLACE "<pre></pre>" "" text "${text}")
string(REPLACE "<!-- the manual -->" "${text}" page "${page}")
file(WRITE "${OUT}" "${page}")
