# pyte, a second terminal emulator for the renderer's tests, as a child
# speaking a line protocol on stdin and stdout (see pyte_screen.h).
#
# Commands:  F <n>\n<n bytes>  feed the bytes to the emulator
#            R <cols> <rows>\n resize
#            D\n               dump: "<col> <row>\n" (the cursor, 1-based),
#                              then per row "<n><chars><fgs><bgs>\n" for
#                              its first n cells; the rest are blank in
#                              default colours (each number in 5 columns)
# A colour code is a hex digit 0..f, '.' for the terminal's default or '!'
# for anything the reader never sends (another colour, bold, reverse...).
import itertools
import sys

import pyte
from pyte import graphics


class Screen(pyte.Screen):
    """pyte with three faults of its own put right. None touches what it
    is here for: its rule that lines opened by insert, delete and scrolls
    come blank in the default colours."""

    def _every_line(self):
        # pyte 0.8 keeps only the lines it has touched, and its line insert
        # and delete leave a line as it was when the one moving onto it was
        # never touched: make them all.
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        for y in range(top, bottom + 1):
            self.buffer[y]

    def insert_lines(self, count=None):
        self._every_line()
        super().insert_lines(count)

    def delete_lines(self, count=None):
        self._every_line()
        super().delete_lines(count)

    def set_margins(self, top=None, bottom=None):
        # Every DECSTBM homes the cursor, the reset without parameters
        # too; pyte 0.8 leaves the cursor where it was on the reset. And
        # the reset is the whole screen: pyte 0.8 reads CSI r as a top of
        # 0 and keeps the bottom of a region set before.
        if not top and not bottom:
            top = bottom = None
        super().set_margins(top, bottom)
        if top is None and bottom is None and not self._resizing:
            self.cursor_position()

    _resizing = False

    def resize(self, lines=None, columns=None):
        self._resizing = True
        try:
            super().resize(lines, columns)
        finally:
            self._resizing = False
        self.ensure_hbounds()
        self.ensure_vbounds()

    def select_graphic_rendition(self, *attrs, **kwargs):
        # SGR 90-97 and 100-107 are colours 8-15; pyte 0.8 takes them for
        # bold, which a later 30-37 does not undo.
        for a in attrs or (0,):
            if a in graphics.FG_AIXTERM:
                self.cursor.attrs = self.cursor.attrs._replace(fg="bright" + graphics.FG_AIXTERM[a])
            elif a in graphics.BG_AIXTERM:
                self.cursor.attrs = self.cursor.attrs._replace(bg="bright" + graphics.BG_AIXTERM[a])
            else:
                super().select_graphic_rendition(a)


NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
COLOURS = {"default": "."}
for i, name in enumerate(NAMES):
    COLOURS[name] = "0123456789abcdef"[i]
    COLOURS["bright" + name] = "0123456789abcdef"[i + 8]


def cell_codes(c):
    shown = c.data if len(c.data) == 1 and " " <= c.data < "\x7f" else "?"
    fg = "!" if any(c[3:]) else COLOURS.get(c.fg, "!")  # bold, italics, underscore...
    return shown + fg + COLOURS.get(c.bg, "!")


class Codes(dict):
    """Each different cell's three codes, worked out once."""

    def __missing__(self, cell):
        code = self[cell] = cell_codes(cell)
        return code


CODES = Codes()
FRAME_COLS, FRAME_ROWS = 80, 25
BLANK = pyte.screens.Char(" ")


def dump(screen, out):
    # Done after every frame, so a row is handled in a few calls each over
    # all its cells, the cells outside the reader's frame are sent only
    # when one of them is not blank, and the whole answer is one write.
    parts = [b"%5d %5d\n" % (screen.cursor.x + 1, screen.cursor.y + 1)]
    frame = set(range(min(screen.columns, FRAME_COLS)))
    for y in range(screen.lines):
        line = screen.buffer[y]
        n = len(frame) if y < FRAME_ROWS else 0
        if n < screen.columns and not all(BLANK == line[x] for x in line.keys() - (frame if n else set())):
            n = screen.columns
        row = "".join(map(CODES.__getitem__, map(line.get, range(n), itertools.repeat(line.default))))
        parts.append(b"%5d%s%s%s\n" % (n, row[0::3].encode(), row[1::3].encode(), row[2::3].encode()))
    out.write(b"".join(parts))
    out.flush()


def main():
    cols, rows = int(sys.argv[1]), int(sys.argv[2])
    screen = Screen(cols, rows)
    stream = pyte.ByteStream(screen)
    inp, out = sys.stdin.buffer, sys.stdout.buffer
    while True:
        command = inp.readline()
        if not command:
            return
        word = command.split()
        if word[0] == b"F":
            data = inp.read(int(word[1]))
            stream.feed(data)
        elif word[0] == b"R":
            screen.resize(int(word[2]), int(word[1]))
        elif word[0] == b"D":
            dump(screen, out)
        else:
            sys.exit("pyte_screen.py: unknown command %r" % command)


main()
