// The command line of the DOS build and the page: ignored, so the program
// is always the reader (DOS's start-up calls main() with none, and a page
// has none).
#include "viewer/arguments.h"

int answer_arguments(int, char**, console::HostOptions&) { return -1; }
