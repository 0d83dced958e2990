# What the page tests share: the keys they send and the codes DOS gives
# for them, the screen read back from the page, the shared model's frames,
# counted checks, a page driven over the DevTools pipe, and a server on
# 127.0.0.1 for the page.
import functools
import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading
import time

PAGE = MODEL = None


def setup(page, model):
    global PAGE, MODEL
    PAGE, MODEL = page, model


# Key name: the key event DevTools sends, and the codes DOS gives for it.
KEYS = {
    "up": ({"key": "ArrowUp", "code": "ArrowUp", "windowsVirtualKeyCode": 38}, [0, 72]),
    "down": ({"key": "ArrowDown", "code": "ArrowDown", "windowsVirtualKeyCode": 40}, [0, 80]),
    "pgup": ({"key": "PageUp", "code": "PageUp", "windowsVirtualKeyCode": 33}, [0, 73]),
    "pgdn": ({"key": "PageDown", "code": "PageDown", "windowsVirtualKeyCode": 34}, [0, 81]),
    "home": ({"key": "Home", "code": "Home", "windowsVirtualKeyCode": 36}, [0, 71]),
    "end": ({"key": "End", "code": "End", "windowsVirtualKeyCode": 35}, [0, 79]),
    "esc": ({"key": "Escape", "code": "Escape", "windowsVirtualKeyCode": 27}, [27]),
    "enter": ({"key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13, "text": "\r"}, [13]),
    "backspace": ({"key": "Backspace", "code": "Backspace", "windowsVirtualKeyCode": 8}, [8]),
    "insert": ({"key": "Insert", "code": "Insert", "windowsVirtualKeyCode": 45}, [0, 82]),
    "f1": ({"key": "F1", "code": "F1", "windowsVirtualKeyCode": 112}, [0, 59]),
    "space": ({"key": " ", "code": "Space", "windowsVirtualKeyCode": 32, "text": " "}, [32]),
    "x": ({"key": "x", "code": "KeyX", "windowsVirtualKeyCode": 88, "text": "x"}, [120]),
    "P": ({"key": "P", "code": "KeyP", "windowsVirtualKeyCode": 80, "text": "P", "modifiers": 8}, [80]),
    "kp7": ({"key": "7", "code": "Numpad7", "windowsVirtualKeyCode": 103, "text": "7", "location": 3}, [55]),
}

# The screen as the page shows it: each row's text, each cell's colours
# as text-mode colour numbers (hex; '?' for any other colour), the cursor.
READ_SCREEN = r"""(() => {
  const palette = ["0,0,0", "0,0,170", "0,170,0", "0,170,170", "170,0,0", "170,0,170", "170,85,0",
    "170,170,170", "85,85,85", "85,85,255", "85,255,85", "85,255,255", "255,85,85", "255,85,255",
    "255,255,85", "255,255,255"];
  const number = css => {
    const m = css.match(/^rgba?\((\d+), (\d+), (\d+)(, 1)?\)$/);
    const i = m ? palette.indexOf(m[1] + "," + m[2] + "," + m[3]) : -1;
    return i < 0 ? "?" : i.toString(16);
  };
  const screen = document.getElementById("screen");
  const out = {text: [], fg: [], bg: [], cursor: null, cursors: 0, rows: screen.children.length};
  [...screen.children].forEach((row, r) => {
    let text = "", fg = "", bg = "";
    const walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
    for (let node; (node = walker.nextNode());) {
      const style = getComputedStyle(node.parentElement);
      const f = number(style.color), b = number(style.backgroundColor);
      if (node.parentElement.classList.contains("cursor")) out.cursor = [text.length + 1, r + 1];
      text += node.data;
      fg += f.repeat(node.data.length);
      bg += b.repeat(node.data.length);
    }
    out.text.push(text); out.fg.push(fg); out.bg.push(bg);
  });
  out.cursors = screen.querySelectorAll(".cursor").length;
  return out;
})()"""

# Waits, without a fixed time, until the screen's data attribute says so.
WAIT = r"""((name, want) => new Promise((done, fail) => {
  const screen = document.getElementById("screen");
  const ok = () => name === "frames" ? Number(screen.dataset.frames) >= want : screen.dataset[name] === want;
  if (ok()) return done(true);
  const watch = new MutationObserver(() => { if (ok()) { watch.disconnect(); done(true); } });
  watch.observe(screen, {attributes: true});
  setTimeout(() => { watch.disconnect(); fail(new Error("no " + name + " " + want + ": " +
    JSON.stringify(screen.dataset))); }, 30000);
}))"""

counts = {"passed": 0, "failed": 0}


def check(name, why):
    """One check: why is empty when it holds."""
    if not why:
        counts["passed"] += 1
        print("ok   " + name)
    else:
        counts["failed"] += 1
        print("FAIL " + name, file=sys.stderr)
        for line in str(why).splitlines():
            print("     " + line, file=sys.stderr)


@functools.lru_cache(maxsize=None)
def model_frames(bursts):
    """The model's frames: the start, one after each burst, the end."""
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        for b in bursts:
            f.write(" ".join(map(str, b)) + "\n")
    try:
        out = subprocess.run([MODEL, f.name], check=True, capture_output=True, text=True).stdout
    finally:
        os.unlink(f.name)
    return [json.loads(line) for line in out.splitlines()]


def differences(page, model):
    """Empty when the page shows the model's frame; else the first few."""
    if page["rows"] != 25:
        return "%d rows, not 25" % page["rows"]
    found = []
    for r in range(25):
        for what in ("text", "fg", "bg"):
            got, want = page[what][r], model[what][r]
            if got != want:
                col = next((i for i in range(min(len(got), len(want))) if got[i] != want[i]), min(len(got), len(want)))
                found.append("row %d %s from column %d:\n  page  [%s]\n  model [%s]" % (r + 1, what, col + 1, got, want))
    if page["cursors"] != 1 or page["cursor"] != model["cursor"]:
        found.append("cursor: page %s (%d cells with the class), model %s" % (page["cursor"], page["cursors"],
                                                                            model["cursor"]))
    return "\n".join(found[:3])


class Page:
    def __init__(self, browser, url):
        self.b, self.url = browser, url
        self.frames = 0
        self.open()

    def open(self):
        self.b.navigate(self.url)
        self.wait("frames", 1)
        self.frames = 1

    def wait(self, name, want):
        self.b.evaluate("%s(%s, %s)" % (WAIT, json.dumps(name), json.dumps(want)))

    def screen(self):
        return self.b.evaluate(READ_SCREEN)

    def data(self, name):
        return self.b.evaluate("document.getElementById('screen').dataset.%s" % name)

    def press(self, name):
        """A real key event; waits for the frame it brings (every key here
        brings one: a move, a key that changes nothing, Esc's last frame,
        Enter's first frame after the end)."""
        params = dict(KEYS[name][0])
        self.b.call("Input.dispatchKeyEvent", type="keyDown", **params)
        params.pop("text", None)
        self.b.call("Input.dispatchKeyEvent", type="keyUp", **params)
        self.frames += 1
        self.wait("frames", self.frames)

    def burst(self, names):
        """Keydown events dispatched inside the page, one after another in one task."""
        events = [{k: v for k, v in KEYS[n][0].items() if k in ("key", "code", "location")} for n in names]
        self.b.evaluate("""(events => {
          const screen = document.getElementById("screen");
          for (const e of events)
            screen.dispatchEvent(new KeyboardEvent("keydown", Object.assign({bubbles: true, cancelable: true}, e)));
        })(%s)""" % json.dumps(events))
        self.frames += 1
        self.wait("frames", self.frames)


def serve(folder, headers=None):
    """Serves the folder from 127.0.0.1; headers(path) gives the extra
    headers for a path."""
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def end_headers(self):
            for name, value in (headers(self.path) if headers else {}).items():
                self.send_header(name, value)
            super().end_headers()

    handler = functools.partial(Quiet, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server



def settles_on(page, model, timeout=10):
    """Empty once the page shows the model's frame, within the timeout (a
    bounded wait, for input that brings an unknown number of frames);
    else how it differs at the end."""
    deadline = time.monotonic() + timeout
    while True:
        why = differences(page.screen(), model)
        if not why or time.monotonic() > deadline:
            return why
        time.sleep(0.02)


def after(steps):
    """The model's frame after key names, one burst each."""
    return model_frames(tuple(tuple(KEYS[n][1]) for n in steps))[len(steps)]
