#!/usr/bin/env python3
# The page in headless Chromium against the shared screen model: every
# cell (character, both colours) and the cursor after each key, keys sent
# as real key events; keys dispatched inside the page in one task; Esc and
# starting again; the keys left to the browser; the page's layout, focus
# and requests; opened from file:// and over HTTP from 127.0.0.1; and the
# page for everyone who opens it (tests/web/reach.py).
# Usage: page_test.py PAGE MODEL-TOOL SCREENSHOT (and web-phone.png beside it)
import base64
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402
import page_driver  # noqa: E402
import reach  # noqa: E402
from page_driver import KEYS, WAIT, Page, check, differences, model_frames, serve  # noqa: E402

PAGE, MODEL, SHOT = sys.argv[1:4]
page_driver.setup(PAGE, MODEL)


def walk(page, where, name, steps):
    """steps: key names, or lists of them for a burst in one task. Each
    screen is checked against the model's after the same codes."""
    bursts = tuple(tuple(sum((KEYS[n][1] for n in (s if isinstance(s, list) else [s])), [])) for s in steps)
    frames = model_frames(bursts)
    labels = ["[" + " ".join(s) + "]" if isinstance(s, list) else s for s in steps]  # [...]: in one task
    page.open()
    check("%s: %s: the start" % (where, name), differences(page.screen(), frames[0]))
    for i, s in enumerate(steps):
        if isinstance(s, list):
            page.burst(s)
        else:
            page.press(s)
        after = " ".join(labels[:i + 1])
        if "esc" in (s if isinstance(s, list) else [s]):
            page.wait("state", "ended")
            check("%s: %s: after %s, the screen left" % (where, name, after), differences(page.screen(), frames[-1]))
            return
        check("%s: %s: after %s" % (where, name, after), differences(page.screen(), frames[i + 1]))


CASES = [
    ("paging", ["pgdn", "pgdn", "pgdn", "pgup", "pgup", "pgup", "pgup"]),
    ("one-row moves both ways", ["down", "down", "down", "up", "down", "up", "up", "up", "up"]),
    ("clamps at the end", ["end", "down", "pgdn", "end", "up", "down", "down"]),
    ("clamps at the start", ["pgdn", "home", "up", "pgup", "home"]),
    ("keys that change nothing", ["x", "enter", "f1", "space", "backspace", "insert", "kp7", "down", "x"]),
    ("keys right behind others, in one task", [["x", "P", "x", "down", "x", "pgdn", "down"],
                                               ["down", "down", "down", "up"], "down", ["pgdn", "esc"]]),
    ("Esc", ["pgdn", "down", "esc"]),
]


def started_again(page, where):
    """After Esc: the page offers a start outside the screen, and Enter
    and the button each run the reader from its start."""
    start, after_down = model_frames(((0, 80),))[0:2]
    runs = int(page.data("runs"))
    shown = page.b.evaluate("""(() => { const a = document.getElementById("again"), r = a.getBoundingClientRect(),
      s = document.getElementById("screen").getBoundingClientRect();
      return getComputedStyle(a).visibility === "visible" && r.width > 0 &&
        (r.top >= s.bottom || r.bottom <= s.top || r.left >= s.right || r.right <= s.left); })()""")
    check("%s: ended: a start-again button shows, outside the screen" % where, "" if shown else "not shown, or on the screen")
    page.press("enter")
    page.wait("state", "running")
    check("%s: Enter starts again: a new run" % where,
          "" if int(page.data("runs")) == runs + 1 else "runs %s" % page.data("runs"))
    check("%s: Enter starts again: the start screen" % where, differences(page.screen(), start))
    page.press("down")
    check("%s: started again: Down moves one row" % where, differences(page.screen(), after_down))
    page.press("esc")
    page.wait("state", "ended")
    box = page.b.evaluate("(() => { const r = document.getElementById('again').getBoundingClientRect();"
                          " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    for kind in ("mousePressed", "mouseReleased"):
        page.b.call("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="left", clickCount=1)
    page.frames += 1
    page.wait("frames", page.frames)
    check("%s: the button starts again: the start screen" % where, differences(page.screen(), start))
    check("%s: the button starts again: the screen has the focus" % where,
          "" if page.b.evaluate("document.activeElement.id") == "screen" else page.b.evaluate("document.activeElement.id"))


def browser_keys(page):
    """The keys the page keeps from the browser, and those it leaves alone,
    which give the reader nothing: a Down after them moves one row."""
    page.open()
    probe = r"""(e => { const ev = new KeyboardEvent("keydown", Object.assign({bubbles: true, cancelable: true}, e));
      document.getElementById("screen").dispatchEvent(ev); return ev.defaultPrevented; })"""
    left = [{"key": "r", "ctrlKey": True}, {"key": "PageDown", "ctrlKey": True}, {"key": "ArrowLeft", "altKey": True},
            {"key": "c", "metaKey": True}, {"key": "F5"}, {"key": "F11"}, {"key": "F12"}, {"key": "Shift", "shiftKey": True}]
    for e in left:
        prevented = page.b.evaluate("%s(%s)" % (probe, json.dumps(e)))
        check("keys: %s is left to the browser" % json.dumps(e), "prevented" if prevented else "")
    page.press("down")
    check("keys: the browser's keys gave the reader nothing", differences(page.screen(), model_frames(((0, 80),))[1]))
    for e in [{"key": "Tab"}, {"key": "Tab", "shiftKey": True}]:
        prevented = page.b.evaluate("%s(%s)" % (probe, json.dumps(e)))
        check("keys: %s still moves the focus on" % json.dumps(e), "prevented" if prevented else "")
    for e in [{"key": "ArrowDown"}, {"key": "ArrowUp"}, {"key": "PageDown"}, {"key": "PageUp"}, {"key": "Home"},
              {"key": "End"}, {"key": " "}]:
        prevented = page.b.evaluate("%s(%s)" % (probe, json.dumps(e)))
        check("keys: %s is kept from the browser" % json.dumps(e), "" if prevented else "not prevented")


LAYOUT = r"""(() => {
  const s = document.getElementById("screen"), r = s.getBoundingClientRect(), body = getComputedStyle(document.body);
  const rows = [...s.children].map(row => row.getBoundingClientRect());
  return {w: r.width, h: r.height, left: r.left, top: r.top, right: r.right, bottom: r.bottom,
    vw: innerWidth, vh: innerHeight, sw: document.scrollingElement.scrollWidth, sh: document.scrollingElement.scrollHeight,
    rowWidths: [...new Set(rows.map(x => Math.round(x.width)))].length,
    rowGap: Math.max(...rows.slice(1).map((x, i) => Math.abs(x.top - rows[i].bottom))),
    font: getComputedStyle(s).fontFamily, colour: body.color, background: body.backgroundColor,
    cursor: (s.classList.remove("off"), getComputedStyle(s.querySelector(".cursor")).boxShadow),
    focused: document.activeElement === s};
})()"""


def layout(page):
    page.open()
    got = page.b.evaluate(LAYOUT)
    check("page: its own colours are light gray on black",
          "" if (got["colour"], got["background"]) == ("rgb(170, 170, 170)", "rgb(0, 0, 0)") else got)
    check("page: a monospace font", "" if "monospace" in got["font"] else got["font"])
    check("page: the cursor shows, an underline", "" if "inset" in got["cursor"] else got["cursor"])
    check("page: the screen has the focus on load", "" if got["focused"] else "no focus")
    page.b.evaluate("document.activeElement.blur()")
    for kind in ("mousePressed", "mouseReleased"):
        page.b.call("Input.dispatchMouseEvent", type=kind, x=5, y=5, button="left", clickCount=1)
    check("page: a click gives the focus back", "" if page.b.evaluate("document.activeElement.id") == "screen" else
          page.b.evaluate("document.activeElement.tagName"))
    for w, h in ((1280, 800), (640, 480), (800, 1000), (1920, 600)):
        page.b.call("Emulation.setDeviceMetricsOverride", width=w, height=h, deviceScaleFactor=1, mobile=False)
        g = page.b.evaluate(LAYOUT)
        why = []
        if not (g["left"] >= 0 and g["top"] >= 0 and g["right"] <= g["vw"] + 0.5 and g["bottom"] <= g["vh"] + 0.5):
            why.append("outside the window")
        if g["sw"] > g["vw"] or g["sh"] > g["vh"]:
            why.append("the page scrolls")
        if not 1.45 <= g["w"] / g["h"] <= 1.8:
            why.append("not 80x25 proportions: %.2f" % (g["w"] / g["h"]))
        if g["w"] < 0.9 * g["vw"] and g["h"] < 0.9 * g["vh"]:
            why.append("not scaled to the window")
        if g["rowWidths"] != 1 or g["rowGap"] > 0.5:
            why.append("rows unequal or apart")
        check("page: at %dx%d the screen fills the window in its proportions" % (w, h), "; ".join(why) and
              "%s: %s" % ("; ".join(why), json.dumps(g)))
    page.b.call("Emulation.clearDeviceMetricsOverride")


def requests(browser, url, where):
    """Opening the page asks for nothing beyond the page itself (the
    program's data: URL, which the page holds, is read as a request)."""
    browser.call("Network.enable")
    browser.navigate(url)
    browser.evaluate("%s('frames', 1)" % WAIT)
    with open(PAGE) as f:
        held = f.read()
    asked = sorted({e["params"]["request"]["url"] for e in browser.events if e["method"] == "Network.requestWillBeSent"})
    asked = [u if not u.startswith("data:") else "data: URL" if u in held else "a data: URL not in the page" for u in asked]
    browser.call("Network.disable")
    check("%s: no request beyond the page" % where, "" if set(asked) <= {url, "data: URL"} and url in asked else asked)


def main():
    page_file = os.path.abspath(PAGE)
    file_url = "file://" + page_file
    with devtools.Browser() as browser:
        browser.call("Emulation.setFocusEmulationEnabled", enabled=True)  # as a window in front
        page = Page(browser, file_url)
        check("file://: the start", differences(page.screen(), model_frames(())[0]))
        with open(SHOT, "wb") as f:
            f.write(base64.b64decode(browser.call("Page.captureScreenshot", format="png")["data"]))
        for name, steps in CASES:
            walk(page, "file://", name, steps)
            if steps[-1] == "esc":
                started_again(page, "file://")
        browser_keys(page)
        layout(page)
        requests(browser, file_url, "file://")
        for behaviour in (reach.early_keys, reach.function_keys, reach.clicks_and_wheel, reach.touches,
                          reach.whole_manual, reach.focus_and_idle, reach.sizes):
            behaviour(Page(browser, file_url))
        reach.no_scripts(page, file_url)
        reach.phone_shot(page, os.path.join(os.path.dirname(SHOT), "web-phone.png"))

        server = serve(os.path.dirname(page_file))
        try:
            http_url = "http://127.0.0.1:%d/%s" % (server.server_address[1], os.path.basename(page_file))
            page = Page(browser, http_url)
            walk(page, "http", "paging and moves", ["pgdn", "down", "up", "end", "home"])
            walk(page, "http", "Esc", ["pgdn", "esc"])
            started_again(page, "http")
            requests(browser, http_url, "http")
            reach.policy(page, os.path.dirname(page_file), os.path.basename(page_file))
        finally:
            server.shutdown()
    print("%d passed, %d failed" % (page_driver.counts["passed"], page_driver.counts["failed"]))
    return 1 if page_driver.counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
