// The DOS build's command line: ignored, so the program is always the
// reader (its start-up calls main() with none).
#include "viewer/arguments.h"

int answer_arguments(int, char**, console::HostOptions&) { return -1; }
