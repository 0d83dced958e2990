# Prints the kitty keyboard protocol's flags the controlling terminal
# holds now (its answer to CSI ? u), or "none" when it answers only the
# device attributes request sent behind the query.
import os
import re
import select
import sys
import termios
import tty

fd = os.open("/dev/tty", os.O_RDWR | os.O_NOCTTY)
saved = termios.tcgetattr(fd)
try:
    tty.setraw(fd)
    os.write(fd, b"\x1b[?u\x1b[c")
    answer = b""
    while not re.search(rb"\x1b\[\?[0-9;]*c", answer):
        ready, _, _ = select.select([fd], [], [], 5)
        if not ready:
            break
        answer += os.read(fd, 256)
finally:
    termios.tcsetattr(fd, termios.TCSANOW, saved)
flags = re.search(rb"\x1b\[\?([0-9]+)u", answer)
print(flags.group(1).decode() if flags else "none")
