// The command line of the DOS build and the page: ignored, so the program
// is always the reader (DOS's start-up calls main() with none, and a page
// has none).
#include "viewer/arguments.h"

#ifdef QDOC_VERSION
// The version as text in QDOC.COM, for whoever looks for it in the file
// (as the package's APPINFO/QDOC.LSM also says it). No code reads it, so
// a relocation of no kind, which costs no code, keeps the linker's
// --gc-sections from dropping it.
extern const char qdoc_version[] = "quillabentrox-doc " QDOC_VERSION;
#endif

int answer_arguments(int, char**, console::HostOptions&) {
#ifdef QDOC_VERSION
    asm volatile(".reloc ., R_386_NONE, qdoc_version");
#endif
    return -1;
}
