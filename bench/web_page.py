#!/usr/bin/env python3
# The page in headless Chromium, side by side in one run with a static page
# of the same style holding the first screen's text and no program: time
# from navigation to the first frame drawn, and from a keydown to the
# screen updated and to the next frame (median and worst of 200 keys: 100
# one-row moves, 100 page moves); the page's size and gzip size. Times are
# the page's own clock (event time stamps and performance.now()).
# Usage: web_page.py PAGE MODEL-TOOL [LOADS]
import gzip
import html
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import devtools  # noqa: E402

PAGE, MODEL = sys.argv[1:3]
LOADS = int(sys.argv[3]) if len(sys.argv) > 3 else 20
SHELL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "console", "web", "page.html")

# Run before the page's own scripts: notes when the screen first says it
# has drawn, each keydown's time stamp, and when the frame it brings is in
# the page (the mutation) and drawn (the next animation frame).
PROBE = r"""
window.__bench = {first: null, firstDrawn: null, keys: []};
addEventListener("keydown", e => { window.__bench.keys.push({at: e.timeStamp, handled: performance.now()}); }, true);
new MutationObserver(() => {
  const s = document.getElementById("screen");
  if (!s) return;
  const b = window.__bench;
  if (b.first === null && Number(s.dataset.frames) >= 1) {
    b.first = performance.now();
    requestAnimationFrame(() => { b.firstDrawn = performance.now(); });
  }
  const k = b.keys[b.keys.length - 1];
  if (k && k.updated === undefined && Number(s.dataset.frames) > 1) {
    k.updated = performance.now();
    requestAnimationFrame(() => { k.drawn = performance.now(); });
  }
}).observe(document, {attributes: true, childList: true, subtree: true, attributeFilter: ["data-frames"]});
"""

KEYS = {
    "down": {"key": "ArrowDown", "code": "ArrowDown", "windowsVirtualKeyCode": 40},
    "up": {"key": "ArrowUp", "code": "ArrowUp", "windowsVirtualKeyCode": 38},
    "pgdn": {"key": "PageDown", "code": "PageDown", "windowsVirtualKeyCode": 34},
    "pgup": {"key": "PageUp", "code": "PageUp", "windowsVirtualKeyCode": 33},
}


def static_page(path):
    """The first screen as plain text in the page's style, no program."""
    frame = json.loads(subprocess.run([MODEL, os.devnull], check=True, capture_output=True, text=True)
                       .stdout.splitlines()[0])
    with open(SHELL) as f:
        style = re.search(r"<style>.*?</style>", f.read(), re.S).group(0)
    rows = []
    for r in range(25):
        spans, run = [], None
        for c in range(80):
            a = (frame["fg"][r][c], frame["bg"][r][c])
            cursor = [c + 1, r + 1] == frame["cursor"]
            if run and run[0] == a and not run[2] and not cursor:
                run[1] += frame["text"][r][c]
            else:
                run = [a, frame["text"][r][c], cursor]
                spans.append(run)
        rows.append("<div>" + "".join('<span class="f%s b%s%s">%s</span>' % (a[0], a[1], " cursor" if cur else "",
                                                                          html.escape(t)) for a, t, cur in spans)
                    + "</div>")
    with open(path, "w") as f:
        f.write('<!doctype html>\n<html lang="en"><head><meta charset="utf-8"><title>static</title>%s</head><body>'
                '<div id="screen" tabindex="0" data-frames="1">%s</div></body></html>\n' % (style, "".join(rows)))


def first_frames(b, url):
    """Navigation to the first frame in the page, and to it drawn (ms)."""
    got = []
    for _ in range(LOADS):
        b.navigate(url)
        got.append(b.evaluate("""new Promise(done => { const wait = () => window.__bench.firstDrawn !== null ?
          done([window.__bench.first, window.__bench.firstDrawn]) : setTimeout(wait, 5); wait(); })"""))
    return got


def paint(b):
    return b.evaluate("(performance.getEntriesByName('first-contentful-paint')[0] || {}).startTime || null")


def key_times(b, url, names):
    """Each keydown to its frame in the page and to the next frame (ms)."""
    b.navigate(url)
    b.evaluate("new Promise(done => { const w = () => window.__bench.firstDrawn !== null ? done() : setTimeout(w, 5); w(); })")
    for n in names:
        before = b.evaluate("window.__bench.keys.length")
        b.call("Input.dispatchKeyEvent", type="keyDown", **KEYS[n])
        b.call("Input.dispatchKeyEvent", type="keyUp", **KEYS[n])
        b.evaluate("""new Promise(done => { const w = () => { const k = window.__bench.keys[%d];
          k && k.drawn !== undefined ? done() : setTimeout(w, 1); }; w(); })""" % before)
    keys = b.evaluate("window.__bench.keys")
    return [(k["updated"] - k["at"], k["drawn"] - k["at"], k["updated"] - k["handled"]) for k in keys]


def key_floor(b, url, names):
    """The static page: each keydown to the next frame, with no work."""
    b.navigate(url)
    b.evaluate("""addEventListener("keydown", e => { const k = window.__bench.keys[window.__bench.keys.length - 1];
      requestAnimationFrame(() => { k.drawn = performance.now(); }); })""")
    for i, n in enumerate(names):
        b.call("Input.dispatchKeyEvent", type="keyDown", **KEYS[n])
        b.call("Input.dispatchKeyEvent", type="keyUp", **KEYS[n])
        b.evaluate("""new Promise(done => { const w = () => { const k = window.__bench.keys[%d];
          k && k.drawn !== undefined ? done() : setTimeout(w, 1); }; w(); })""" % i)
    return [k["drawn"] - k["at"] for k in b.evaluate("window.__bench.keys")]


def ms(values):
    return "median %6.2f ms, worst %6.2f ms" % (statistics.median(values), max(values))


def main():
    page = os.path.abspath(PAGE)
    with open(page, "rb") as f:
        data = f.read()
    with tempfile.TemporaryDirectory() as tmp:
        static = os.path.join(tmp, "static.html")
        static_page(static)
        with open(static, "rb") as f:
            static_data = f.read()
        one_row = ["down"] * 50 + ["up"] * 50
        paging = ["pgdn", "pgup"] * 50
        with devtools.Browser() as b:
            b.call("Page.addScriptToEvaluateOnNewDocument", source=PROBE)
            urls = {"the page": "file://" + page, "static text": "file://" + static}
            loads = {name: [] for name in urls}
            paints = {name: [] for name in urls}
            for _ in range(2):  # alternating, so that both see the same machine
                for name, url in urls.items():
                    loads[name] += first_frames(b, url)
                    paints[name].append(paint(b))
            rows = key_times(b, urls["the page"], one_row)
            pages = key_times(b, urls["the page"], paging)
            floor = key_floor(b, urls["static text"], one_row + paging)
    print("page benchmark: headless Chromium, %d loads of each, 200 keys" % (2 * LOADS))
    for name in urls:
        print("  %-12s navigation to first frame in the page: %s" % (name, ms([x[0] for x in loads[name]])))
        print("  %-12s navigation to first frame drawn:       %s" % (name, ms([x[1] for x in loads[name]])))
    print("  %-12s keydown to screen updated, one-row moves: %s" % ("the page", ms([x[0] for x in rows])))
    print("  %-12s keydown to screen updated, page moves:    %s" % ("the page", ms([x[0] for x in pages])))
    print("  %-12s keydown handler to screen updated, one-row moves: %s" % ("the page", ms([x[2] for x in rows])))
    print("  %-12s keydown handler to screen updated, page moves:    %s" % ("the page", ms([x[2] for x in pages])))
    print("  %-12s keydown to next frame, one-row moves:     %s" % ("the page", ms([x[1] for x in rows])))
    print("  %-12s keydown to next frame, page moves:        %s" % ("the page", ms([x[1] for x in pages])))
    print("  %-12s keydown to next frame, no work:           %s" % ("static text", ms(floor)))
    print("  %-12s %7d bytes, %6d gzipped (gzip -9)" % ("the page", len(data), len(gzip.compress(data, 9, mtime=0))))
    print("  %-12s %7d bytes, %6d gzipped (gzip -9)" % ("static text", len(static_data),
                                                         len(gzip.compress(static_data, 9, mtime=0))))


if __name__ == "__main__":
    main()
