# pyte, a second terminal emulator for the renderer's tests, as a child
# speaking a line protocol on stdin and stdout (see pyte_screen.h).
#
# Commands:  F <n>\n<n bytes>  feed the bytes to the emulator
#            R <cols> <rows>\n resize
#            D\n               dump: "<col> <row>\n" (the cursor, 1-based),
#                              then per row its characters and a line of
#                              colour codes, foregrounds then backgrounds
# A colour code is a hex digit 0..f, '.' for the terminal's default or '!'
# for anything the reader never sends (another colour, bold, reverse...).
import sys

import pyte
from pyte import graphics


class Screen(pyte.Screen):
    """pyte with two departures from VT100 put right. Neither touches
    what it is here for: its own rule that lines opened by insert, delete
    and scrolls come blank in the default colours."""

    def set_margins(self, top=None, bottom=None):
        # Every DECSTBM homes the cursor, the reset without parameters
        # too; pyte 0.8 leaves the cursor where it was on the reset.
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
CODES = {"default": "."}
for i, name in enumerate(NAMES):
    CODES[name] = "0123456789abcdef"[i]
    CODES["bright" + name] = "0123456789abcdef"[i + 8]


def shown(ch):
    return ch if len(ch) == 1 and " " <= ch < "\x7f" else "?"


def dump(screen, out):
    out.write(b"%d %d\n" % (screen.cursor.x + 1, screen.cursor.y + 1))
    for y in range(screen.lines):
        line = screen.buffer[y]
        cells = [line[x] for x in range(screen.columns)]
        plain = [not (c.bold or c.italics or c.underscore or c.strikethrough or c.reverse) for c in cells]
        text = "".join(shown(c.data) for c in cells)
        fg = "".join(CODES.get(c.fg, "!") if p else "!" for c, p in zip(cells, plain))
        bg = "".join(CODES.get(c.bg, "!") for c in cells)
        out.write(text.encode("ascii") + b"\n" + fg.encode("ascii") + bg.encode("ascii") + b"\n")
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
