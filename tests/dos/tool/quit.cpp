// QUIT N: writes what DOS holds in its buffers to the disks (int 21h
// AH=0Dh), then N to I/O port 501h, where QEMU's isa-debug-exit device
// ends the machine with exit status 2N+1 (nothing happens without one).
#include "tool.h"

int main() {
    unsigned n = 0;
    for (const char* p = tool::command_tail(); *p >= '0' && *p <= '9'; ++p) n = n * 10 + static_cast<unsigned>(*p - '0');
    tool::dos_call(0x0D00);
    asm volatile("outb %%al, %%dx" : : "a"(n), "d"(0x501));
    return 0;
}
