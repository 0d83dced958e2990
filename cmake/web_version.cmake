# cmake -DPAGE=<index.html> -DVERSION=<version> -P web_version.cmake
# Names the reader's version in the page's head, after its charset:
# <meta name="generator" content="quillabentrox-doc VERSION">.
file(READ "${PAGE}" page)
string(REGEX REPLACE "\n<meta name=\"generator\"[^\n]*" "" page "${page}")
string(FIND "${page}" "<meta charset=\"utf-8\">" at)
if(at LESS 0)
  message(FATAL_ERROR "${PAGE} has no <meta charset=\"utf-8\"> to put the version after")
endif()
string(REPLACE "<meta charset=\"utf-8\">"
       "<meta charset=\"utf-8\">\n<meta name=\"generator\" content=\"quillabentrox-doc ${VERSION}\">" page "${page}")
file(WRITE "${PAGE}" "${page}")
