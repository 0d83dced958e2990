// The DOS build's command line: ignored, so the program is always the
// reader (its start-up passes no arguments to main()).
#include "viewer/arguments.h"

int answer_arguments(int, char**) { return -1; }
