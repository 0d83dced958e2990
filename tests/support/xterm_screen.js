// xterm.js (headless), a third terminal emulator for the renderer's tests,
// as a child speaking pyte_screen.py's line protocol on stdin and stdout
// (see pyte_screen.h): F <n> feeds n bytes, R <cols> <rows> resizes, D
// dumps the cursor and every row's characters, foregrounds and
// backgrounds. xterm.js is the terminal of most web terminals and of
// editors' built-in ones; it opens inserted and scrolled-in lines in the
// current background, as xterm does.
// Usage: node xterm_screen.js COLS ROWS MODULES-DIR
"use strict";
const path = require("path");
const { Terminal } = require(path.join(process.argv[4], "@xterm/headless"));

let cols = Number(process.argv[2]), rows = Number(process.argv[3]);
const term = new Terminal({ cols, rows, allowProposedApi: true, scrollback: 0, convertEol: false });
const FRAME_COLS = 80, FRAME_ROWS = 25;
const HEX = "0123456789abcdef";

// A colour as pyte_screen.py codes it: a hex digit, '.' for the default,
// '!' for anything the reader never sends (another colour mode, bold...).
function colour(cell, fg) {
  const styled = cell.isBold() || cell.isItalic() || cell.isDim() || cell.isUnderline() || cell.isBlink() ||
    cell.isInverse() || cell.isInvisible() || cell.isStrikethrough() || cell.isOverline();
  if (fg && styled) return "!";
  if (fg ? cell.isFgDefault() : cell.isBgDefault()) return ".";
  if (!(fg ? cell.isFgPalette() : cell.isBgPalette())) return "!";
  const n = fg ? cell.getFgColor() : cell.getBgColor();
  return n < 16 ? HEX[n] : "!";
}

function dump() {
  const buffer = term.buffer.active;
  const parts = [String(buffer.cursorX + 1).padStart(5) + " " + String(buffer.cursorY + 1).padStart(5) + "\n"];
  const cell = buffer.getNullCell();
  for (let y = 0; y < rows; ++y) {
    const line = buffer.getLine(buffer.viewportY + y);
    let chars = "", fgs = "", bgs = "";
    for (let x = 0; x < cols; ++x) {
      line.getCell(x, cell);
      const c = cell.getChars();
      chars += c === "" ? " " : c.length === 1 && c >= " " && c < "\x7f" ? c : "?";
      fgs += colour(cell, true);
      bgs += colour(cell, false);
    }
    // Only the frame's cells are sent when all outside it are blank.
    let n = y < FRAME_ROWS ? Math.min(cols, FRAME_COLS) : 0;
    for (let x = n; x < cols && n < cols; ++x)
      if (chars[x] !== " " || fgs[x] !== "." || bgs[x] !== ".") n = cols;
    parts.push(String(n).padStart(5) + chars.slice(0, n) + fgs.slice(0, n) + bgs.slice(0, n) + "\n");
  }
  process.stdout.write(parts.join(""));
}

// Commands are taken in order; xterm.js parses what it is fed later, so a
// dump waits until everything fed before it has been parsed.
let input = Buffer.alloc(0);
let busy = false;
function next() {
  if (busy) return;
  for (;;) {
    const eol = input.indexOf(10);
    if (eol < 0) return;
    const word = input.subarray(0, eol).toString("latin1").split(" ");
    if (word[0] === "F") {
      const n = Number(word[1]);
      if (input.length < eol + 1 + n) return;
      const data = input.subarray(eol + 1, eol + 1 + n);
      input = input.subarray(eol + 1 + n);
      term.write(new Uint8Array(data));
    } else if (word[0] === "R") {
      input = input.subarray(eol + 1);
      cols = Number(word[1]);
      rows = Number(word[2]);
      term.resize(cols, rows);
    } else if (word[0] === "D") {
      input = input.subarray(eol + 1);
      busy = true;
      term.write("", () => {
        dump();
        busy = false;
        next();
      });
      return;
    } else {
      process.stderr.write("xterm_screen.js: unknown command " + JSON.stringify(word.join(" ")) + "\n");
      process.exit(1);
    }
  }
}
process.stdin.on("data", chunk => {
  input = Buffer.concat([input, chunk]);
  next();
});
process.stdin.on("end", () => process.exit(0));
