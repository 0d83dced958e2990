// MARK TEXT: writes TEXT and a newline to I/O port E9h, QEMU's debug
// console, so that a test outside the machine sees how far a batch file
// has come (nothing happens on a machine without one).
#include "tool.h"

int main() {
    for (const char* p = tool::command_tail(); *p && *p != '\r'; ++p) asm volatile("outb %%al, $0xE9" : : "a"(*p));
    asm volatile("outb %%al, $0xE9" : : "a"('\n'));
    return 0;
}
